#include "security_page.h"

#include "core/encryption_modes.h"
#include "widgets/named_widget.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

const QString TSecurityPage::KeyPlaceholderText = QStringLiteral("[click to change]");
const QStringList TSecurityPage::CipherItems = {QStringLiteral("TKIP"), QStringLiteral("AES")};

TSecurityPage::TSecurityPage(QWidget* parent) : QWidget(parent) {
    GroupBoxEncryption = new QGroupBox(QStringLiteral(" Encryption "));
    EncrypLabel = Named(new QLabel(QStringLiteral("Encryption Mode")), "EncrypLabel");
    EncrypComboBox = Named(new QComboBox, "EncrypComboBox");
    LabelWEPkeys = Named(new QLabel(QStringLiteral("WEP Keys")), "LabelWEPkeys");
    const char* keyNames[] = {"KeyEdit1", "KeyEdit2", "KeyEdit3", "KeyEdit4"};
    const char* radioNames[] = {"RadioButtonKey1", "RadioButtonKey2", "RadioButtonKey3",
                                "RadioButtonKey4"};
    for (int i = 0; i < 4; ++i) {
        WepKeyEdits[i] = Named(new QLineEdit, keyNames[i]);
        WepKeyEdits[i]->setMaxLength(32);
        KeyRadioButtons[i] = Named(new QRadioButton, radioNames[i]);
    }
    KeyEdit1 = WepKeyEdits[0];
    KeyEdit2 = WepKeyEdits[1];
    KeyEdit3 = WepKeyEdits[2];
    KeyEdit4 = WepKeyEdits[3];
    RadioButtonKey1 = KeyRadioButtons[0];
    RadioButtonKey2 = KeyRadioButtons[1];
    RadioButtonKey3 = KeyRadioButtons[2];
    RadioButtonKey4 = KeyRadioButtons[3];
    RadioButtonKey1->setChecked(true);
    LabelWPAkeys = Named(new QLabel(QStringLiteral("Expanded WPA Key")), "LabelWPAkeys");
    KeyEdit5 = Named(new QLineEdit, "KeyEdit5");
    KeyEdit5->setMaxLength(64);
    LabelWPA2keys = Named(new QLabel(QStringLiteral("Expanded WPA2 Key")), "LabelWPA2keys");
    KeyEdit6 = Named(new QLineEdit, "KeyEdit6");
    KeyEdit6->setMaxLength(64);
    LabelGE = Named(new QLabel(QStringLiteral("Group Encryption")), "LabelGE");
    ComboBoxGroupEnc = Named(new QComboBox, "ComboBoxGroupEnc");
    LabelPE = Named(new QLabel(QStringLiteral("Pairwise Encryption")), "LabelPE");
    ComboBoxPairwiseEnc = Named(new QComboBox, "ComboBoxPairwiseEnc");
    for (QComboBox* cipher : {ComboBoxGroupEnc, ComboBoxPairwiseEnc}) {
        cipher->addItems(CipherItems);
        cipher->setCurrentIndex(0);
    }
    BitBtnEnterPassphraseForKeys =
        Named(new QPushButton(QStringLiteral("&Passphrase...")), "BitBtnEnterPassphraseForKeys");

    auto* grid = new QGridLayout(GroupBoxEncryption);
    grid->addWidget(EncrypLabel, 0, 0);
    grid->addWidget(EncrypComboBox, 0, 1, 1, 2);
    grid->addWidget(LabelWEPkeys, 1, 0);
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(KeyRadioButtons[i], 1 + i, 1);
        grid->addWidget(WepKeyEdits[i], 1 + i, 2);
    }
    grid->addWidget(LabelWPAkeys, 5, 0);
    grid->addWidget(KeyEdit5, 5, 1, 1, 2);
    grid->addWidget(LabelWPA2keys, 6, 0);
    grid->addWidget(KeyEdit6, 6, 1, 1, 2);
    grid->addWidget(LabelGE, 7, 0);
    grid->addWidget(ComboBoxGroupEnc, 7, 1, 1, 2);
    grid->addWidget(LabelPE, 8, 0);
    grid->addWidget(ComboBoxPairwiseEnc, 8, 1, 1, 2);
    grid->addWidget(BitBtnEnterPassphraseForKeys, 9, 2, Qt::AlignRight);
    grid->setColumnStretch(2, 1);
    EncrypLabel->setBuddy(EncrypComboBox);
    LabelWPAkeys->setBuddy(KeyEdit5);
    LabelWPA2keys->setBuddy(KeyEdit6);
    LabelGE->setBuddy(ComboBoxGroupEnc);
    LabelPE->setBuddy(ComboBoxPairwiseEnc);
    for (int i = 0; i < 4; ++i) {
        WepKeyEdits[i]->setAccessibleName(QStringLiteral("WEP key %1").arg(i + 1));
        KeyRadioButtons[i]->setAccessibleName(QStringLiteral("Use WEP key %1").arg(i + 1));
    }

    GroupBoxAuthentication = new QGroupBox(QStringLiteral(" Authentication "));
    AuthenLabel = Named(new QLabel(QStringLiteral("Authentication")), "AuthenLabel");
    AuthenComboBox = Named(new QComboBox, "AuthenComboBox");
    AuthenComboBox->addItems({QStringLiteral("Open system"), QStringLiteral("Shared key")});
    auto* authentication = new QHBoxLayout(GroupBoxAuthentication);
    authentication->addWidget(AuthenLabel);
    authentication->addWidget(AuthenComboBox, 1);
    AuthenLabel->setBuddy(AuthenComboBox);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBoxEncryption);
    layout->addWidget(GroupBoxAuthentication);
    layout->addStretch(1);

    connect(EncrypComboBox, &QComboBox::activated, this, &TSecurityPage::EncrypComboBoxChange);
    for (QLineEdit* edit : KeyEdits()) {
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { emit ConfigChange(edit); });
        // Grey marks a key as the device gave it: what the user types is the
        // user's own, in the normal text colour.
        connect(edit, &QLineEdit::textEdited, this, [this, edit] { SetGrey(edit, false); });
        edit->installEventFilter(this);
    }
    for (QRadioButton* radio : KeyRadioButtons)
        connect(radio, &QRadioButton::toggled, this, [this, radio](bool checked) {
            if (checked)
                RadioButtonKeyChange(radio);
        });
    for (QComboBox* box : {ComboBoxGroupEnc, ComboBoxPairwiseEnc, AuthenComboBox})
        connect(box, &QComboBox::activated, this, [this, box] { emit ConfigChange(box); });
    connect(BitBtnEnterPassphraseForKeys, &QPushButton::clicked, this,
            &TSecurityPage::PassphraseRequested);
}

std::array<QLineEdit*, 6> TSecurityPage::KeyEdits() const {
    return {KeyEdit1, KeyEdit2, KeyEdit3, KeyEdit4, KeyEdit5, KeyEdit6};
}

void TSecurityPage::FillItems() {
    EncrypComboBox->clear();
    // The caption's length is passed along, so the text need not end in a null character. The code
    // goes into the item's user data, where SelectedEncryptionCode finds it.
    for (const EncryptionMode::TMode& mode : EncryptionMode::Modes)
        EncrypComboBox->addItem(
            QString::fromLatin1(mode.Caption.data(), qsizetype(mode.Caption.size())), mode.Code);
    EncrypComboBox->setCurrentIndex(EncryptionMode::Position(EncryptionMode::Wpa2));
}

void TSecurityPage::ResetToDefaults() {
    RadioButtonKey1->setChecked(true);
    // setChecked emits toggled only when the state changes. The direct call reports the reset even
    // if key 1 was already active; otherwise ConfigChange is emitted twice.
    RadioButtonKeyChange(RadioButtonKey1);
    AuthenComboBox->setCurrentIndex(0);
}

void TSecurityPage::AdoptSecurity(int encryptionIndex, int groupCipherIndex,
                                  int pairwiseCipherIndex) {
    EncrypComboBox->setCurrentIndex(encryptionIndex);
    // Has to follow the selection, because it reads the mode from the list. It also emits
    // ConfigChange, so an adopted network counts as a change.
    EncrypComboBoxChange();
    if (groupCipherIndex >= 0)
        ComboBoxGroupEnc->setCurrentIndex(groupCipherIndex);
    if (pairwiseCipherIndex >= 0)
        ComboBoxPairwiseEnc->setCurrentIndex(pairwiseCipherIndex);
}

int TSecurityPage::SelectedEncryptionCode() const {
    // Without a selection currentData is invalid and toInt would give 0, which a caller could take
    // for a mode code, hence the separate -1.
    return EncrypComboBox->currentIndex() < 0 ? -1 : EncrypComboBox->currentData().toInt();
}

int TSecurityPage::ActiveKey() const {
    for (int i = 0; i < 4; ++i)
        if (KeyRadioButtons[i]->isChecked())
            return i + 1;
    return 1;
}

void TSecurityPage::SetActiveKey(int key) {
    // Numbers count from 1 and the array from 0: key 2 checks index 1. A number outside 1 to 4 is
    // taken as 4, so 0 checks index 3.
    KeyRadioButtons[(key >= 1 && key <= 4 ? key : 4) - 1]->setChecked(true);
}

// Just the text colour changes. The edit stays enabled, so a grey key can still be clicked and
// typed into.
void TSecurityPage::SetGrey(QLineEdit* edit, bool grey) {
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, grey ? QPalette().color(QPalette::Disabled, QPalette::Text)
                                          : QPalette().color(QPalette::Active, QPalette::Text));
    edit->setPalette(palette);
}

void TSecurityPage::ShowKey(QLineEdit* edit, const QString& key, bool defaultsInUse) {
    QString text = key;
    if (text.isEmpty() && !defaultsInUse) {
        text = KeyPlaceholderText;
        FKeyPlaceholder = true;
    }
    edit->setText(text);
    SetGrey(edit, true);
}

// Works in two passes. The key and authentication controls are enabled first, and a code that has
// no place in the mode list stops there. A known code then narrows it: WEP leaves the four WEP
// edits, their radio buttons and the authentication, WPA leaves KeyEdit5, WPA2 leaves KeyEdit6.
// Ciphers and the passphrase button are set in the second pass alone, so an unknown code leaves
// them as they were.
void TSecurityPage::EncrypComboBoxChange() {
    for (QLineEdit* edit : KeyEdits())
        edit->setEnabled(true);
    for (QRadioButton* radio : KeyRadioButtons)
        radio->setEnabled(true);
    for (QWidget* control :
         {static_cast<QWidget*>(LabelWEPkeys), static_cast<QWidget*>(LabelWPAkeys),
          static_cast<QWidget*>(LabelWPA2keys), static_cast<QWidget*>(AuthenLabel),
          static_cast<QWidget*>(AuthenComboBox)})
        control->setEnabled(true);

    const int code = SelectedEncryptionCode();
    if (EncryptionMode::Position(code) >= 0) {
        const bool wep = EncryptionMode::IsWep(code);
        const bool wpa = code == EncryptionMode::Wpa;
        const bool wpa2 = code == EncryptionMode::Wpa2;
        for (QLineEdit* edit : WepKeyEdits)
            edit->setEnabled(wep);
        for (QRadioButton* radio : KeyRadioButtons)
            radio->setEnabled(wep);
        LabelWEPkeys->setEnabled(wep);
        AuthenLabel->setEnabled(wep);
        AuthenComboBox->setEnabled(wep);
        KeyEdit5->setEnabled(wpa);
        LabelWPAkeys->setEnabled(wpa);
        KeyEdit6->setEnabled(wpa2);
        LabelWPA2keys->setEnabled(wpa2);
        BitBtnEnterPassphraseForKeys->setEnabled(code != EncryptionMode::Open);
        for (QWidget* cipher :
             {static_cast<QWidget*>(ComboBoxGroupEnc), static_cast<QWidget*>(LabelGE),
              static_cast<QWidget*>(ComboBoxPairwiseEnc), static_cast<QWidget*>(LabelPE)})
            cipher->setEnabled(wpa || wpa2);
    }
    emit ConfigChange(EncrypComboBox);
}

void TSecurityPage::KeyEditClick(QLineEdit* Sender) {
    if (!FKeyPlaceholder)
        return;
    Sender->clear();
    SetGrey(Sender, false);
    FKeyPlaceholder = false;
}

void TSecurityPage::KeyEditExit(QLineEdit* Sender) {
    if (!Sender->text().isEmpty())
        return;
    // An emptied key stands for the key the device keeps.
    Sender->setText(KeyPlaceholderText);
    SetGrey(Sender, true);
    FKeyPlaceholder = true;
}

void TSecurityPage::RadioButtonKeyChange(QRadioButton* Sender) {
    emit ConfigChange(Sender);
}

namespace {

// A key that changes the text of a line edit: a character, a deletion or a
// paste.
bool EditsText(const QKeyEvent& key) {
    // These keys are named because the test below misses them: they carry a control modifier or no
    // printable text.
    if (key.matches(QKeySequence::Paste) || key.key() == Qt::Key_Backspace ||
        key.key() == Qt::Key_Delete)
        return true;
    // Shift is let through: "A" counts as typing, while Ctrl+A and Tab do not.
    return !key.text().isEmpty() && key.text().at(0).isPrint() &&
           !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

} // namespace

bool TSecurityPage::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && edit->isEnabled()) {
        // A click is the left button's; the right one opens the context menu.
        const bool clicked = event->type() == QEvent::MouseButtonRelease &&
                             static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        // Typing into the placeholder from the keyboard starts a new key, as a
        // click into it does.
        const bool typed = event->type() == QEvent::KeyPress && FKeyPlaceholder &&
                           EditsText(*static_cast<QKeyEvent*>(event));
        if (clicked || typed)
            KeyEditClick(edit);
        else if (event->type() == QEvent::FocusOut) {
            // Only a focus that moves to another control of the window.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                KeyEditExit(edit);
        }
    }
    return QWidget::eventFilter(watched, event);
}
