/*
 * Collects a passphrase, an SSID and a choice of key kinds; it makes no keys itself. The caller
 * sets SSIDText and shows the dialog, and the show event loads the fields through FormShow. OK
 * runs through accept and FormCloseQuery, and only an agreed close reaches QDialog::accept. Both
 * OK and Cancel end in done, where FormClose writes the edited SSID back to SSIDText after OK
 * alone. The caller then reads GetPassphrase and the three key boxes.
 */
#include "generate_keys_dialog.h"

#include "core/message_box.h"
#include "device/device_text.h"
#include "widgets/named_widget.h"
#include "widgets/password_edit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The usual limit for typing. FormShow sets it again at each opening and raises it for a longer
// SSID.
constexpr int SsidTypedLength = 31;

void ShowPlain(const QString& text, QObject* parent) {
    MessageBox::Show(MessageBox::Kind::Plain, text, MessageBox::Buttons::Ok, parent);
}

} // namespace

TGenerateKeysDlg::TGenerateKeysDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("GenerateKeysDlg"));
    setProperty("HelpTopic", QStringLiteral("key-generation.html"));
    setWindowTitle(QStringLiteral("Generate keys"));

    CBShowClearText =
        Named(new QCheckBox(QStringLiteral("Show passphrase in clear text")), "CBShowClearText");
    Passphrase1 = Named(new QLineEdit, "Passphrase1");
    PassPhrase2 = Named(new QLineEdit, "PassPhrase2");
    // This sets just the character used for masking; the masking itself is switched on by
    // FormShow.
    for (QLineEdit* edit : {Passphrase1, PassPhrase2})
        SetMaskCharacter(edit);
    SSIDEdit = Named(new QLineEdit, "SSIDEdit");
    SSIDEdit->setMaxLength(SsidTypedLength);

    KeyGB = Named(new QGroupBox(QStringLiteral(" Generate keys for ... ")), "KeyGB");
    CBWep = Named(new QCheckBox(QStringLiteral("WEP")), "CBWep");
    CBWpa = Named(new QCheckBox(QStringLiteral("WPA")), "CBWpa");
    CBWpa2 = Named(new QCheckBox(QStringLiteral("WPA2")), "CBWpa2");
    auto* kinds = new QHBoxLayout;
    // The three kinds start ticked. FormShow does not touch them, so a dialog shown a second time
    // would keep the last choice.
    for (QCheckBox* kind : {CBWep, CBWpa, CBWpa2}) {
        kind->setChecked(true);
        kinds->addWidget(kind);
    }
    kinds->addStretch(1);
    auto* keyLayout = new QVBoxLayout(KeyGB);
    auto* keyText = new QLabel(
        QStringLiteral("The passphrase is used to generate keys for these encryption modes:"));
    keyText->setWordWrap(true);
    keyLayout->addWidget(keyText);
    keyLayout->addLayout(kinds);

    OkBtn = Named(new QPushButton(QStringLiteral("OK")), "OkBtn");
    CancelBtn = Named(new QPushButton(QStringLiteral("Cancel")), "CancelBtn");
    // Lets Enter press OK, which still goes through the checks in accept.
    OkBtn->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);

    auto* ssidRow = new QHBoxLayout;
    auto* ssidLabel = new QLabel(QStringLiteral("SSID:"));
    ssidLabel->setBuddy(SSIDEdit);
    ssidRow->addWidget(ssidLabel);
    ssidRow->addWidget(SSIDEdit, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CBShowClearText);
    auto* passphraseLabel = new QLabel(QStringLiteral("Enter a passphrase to generate the keys:"));
    passphraseLabel->setBuddy(Passphrase1);
    layout->addWidget(passphraseLabel);
    layout->addWidget(Passphrase1);
    auto* repeatLabel = new QLabel(QStringLiteral("Reenter the passphrase:"));
    repeatLabel->setBuddy(PassPhrase2);
    layout->addWidget(repeatLabel);
    layout->addWidget(PassPhrase2);
    layout->addSpacing(8);
    layout->addWidget(new QLabel(QStringLiteral("The WPA and WPA2 keys are based on the SSID.")));
    layout->addLayout(ssidRow);
    layout->addWidget(KeyGB);
    layout->addLayout(buttons);
    // Ties the dialog to the size its layout asks for, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Toggled, not clicked: setting the box in code switches the masks too.
    connect(CBShowClearText, &QCheckBox::toggled, this, &TGenerateKeysDlg::CBShowClearTextClick);
    connect(Passphrase1, &QLineEdit::textChanged, this, &TGenerateKeysDlg::Passphrase1Change);
    connect(OkBtn, &QPushButton::clicked, this, &TGenerateKeysDlg::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

QString TGenerateKeysDlg::GetPassphrase() const {
    return Passphrase1->text();
}

// The repetition can be typed only while the texts are masked, when a typing error would go
// unseen. In clear text it is disabled and Passphrase1Change writes to it.
void TGenerateKeysDlg::SetPassphrasesMasked(bool masked) {
    for (QLineEdit* edit : {Passphrase1, PassPhrase2})
        edit->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    PassPhrase2->setEnabled(masked);
}

void TGenerateKeysDlg::FormShow() {
    // Typing stops at 31 characters, but a longer SSID from the main window
    // is kept whole: a cut one would go back to the main window on OK.
    SSIDEdit->setMaxLength(std::max(SsidTypedLength, int(SSIDText.size())));
    SSIDEdit->setText(SSIDText);
    CBShowClearText->setChecked(false);
    // Called directly because clearing a box that is already clear raises no toggled signal, as on
    // the first showing.
    SetPassphrasesMasked(true);
    Passphrase1->setFocus();
}

void TGenerateKeysDlg::CBShowClearTextClick() {
    SetPassphrasesMasked(!CBShowClearText->isChecked());
}

void TGenerateKeysDlg::Passphrase1Change() {
    // In clear text the repetition is not asked for: it follows the first.
    if (CBShowClearText->isChecked())
        PassPhrase2->setText(Passphrase1->text());
}

// Runs the checks in order and stops at the first failure, so the user sees one message at a time.
// Emptiness comes first because two empty fields would pass the comparison.
bool TGenerateKeysDlg::FormCloseQuery() {
    if (Passphrase1->text().isEmpty()) {
        ShowPlain(QStringLiteral("You must enter a passphrase."), this);
        return false;
    }
    if (Passphrase1->text() != PassPhrase2->text()) {
        ShowPlain(QStringLiteral("The passphrases you entered do not match."), this);
        return false;
    }
    // Checking the first text is enough, as the two are equal by now. Key generation converts the
    // passphrase to device text without a further check and relies on this one.
    if (!IsDeviceText(Passphrase1->text())) {
        ShowPlain(QStringLiteral("The passphrase contains characters that cannot be sent to the "
                                 "device. Use only Western European (ISO-8859-1) characters."),
                  this);
        return false;
    }
    // The SSID matters only to the WPA keys; without them it goes back to the
    // main window as any typed SSID would.
    if ((CBWpa->isChecked() || CBWpa2->isChecked()) && !IsDeviceText(SSIDEdit->text())) {
        ShowPlain(QStringLiteral("The SSID contains characters that cannot be sent to the device. "
                                 "Use only Western European (ISO-8859-1) characters."),
                  this);
        return false;
    }
    return true;
}

// Needs the result code to be set already. After Cancel, SSIDText keeps what the caller put there.
void TGenerateKeysDlg::FormClose() {
    if (result() == QDialog::Accepted)
        SSIDText = SSIDEdit->text();
}

// When the query refuses, nothing more happens and the dialog stays open with its fields as they
// are.
void TGenerateKeysDlg::accept() {
    if (FormCloseQuery())
        QDialog::accept();
}

// QDialog's accept and reject both come through here. The base call goes first because it stores
// the result that FormClose reads. Calling done directly with Accepted would bypass
// FormCloseQuery.
void TGenerateKeysDlg::done(int result) {
    QDialog::done(result);
    FormClose();
}

void TGenerateKeysDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show event comes from the window system, for example when a minimized window
    // is restored. Running FormShow then would overwrite an SSID the user has already edited.
    if (!event->spontaneous())
        FormShow();
}
