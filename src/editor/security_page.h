#pragma once

#include <QStringList>
#include <QWidget>

#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The Security page: encryption mode, keys and ciphers. Keys that the device
// keeps and the editor does not know stand as a placeholder until clicked.
class TSecurityPage : public QWidget {
    Q_OBJECT
public:
    explicit TSecurityPage(QWidget* parent = nullptr);

    static const QString KeyPlaceholderText; // "[click to change]"
    // The items of both cipher lists: "TKIP", then "AES".
    static const QStringList CipherItems;

    QGroupBox* GroupBoxEncryption = nullptr;
    QLabel* EncrypLabel = nullptr;
    QComboBox* EncrypComboBox = nullptr;
    QLabel* LabelWEPkeys = nullptr;
    std::array<QLineEdit*, 4> WepKeyEdits{};        // KeyEdit1 .. KeyEdit4
    std::array<QRadioButton*, 4> KeyRadioButtons{}; // RadioButtonKey1 .. RadioButtonKey4
    QLineEdit* KeyEdit1 = nullptr;
    QLineEdit* KeyEdit2 = nullptr;
    QLineEdit* KeyEdit3 = nullptr;
    QLineEdit* KeyEdit4 = nullptr;
    QRadioButton* RadioButtonKey1 = nullptr;
    QRadioButton* RadioButtonKey2 = nullptr;
    QRadioButton* RadioButtonKey3 = nullptr;
    QRadioButton* RadioButtonKey4 = nullptr;
    QLabel* LabelWPAkeys = nullptr;
    QLineEdit* KeyEdit5 = nullptr;
    QLabel* LabelWPA2keys = nullptr;
    QLineEdit* KeyEdit6 = nullptr;
    QLabel* LabelGE = nullptr;
    QComboBox* ComboBoxGroupEnc = nullptr;
    QLabel* LabelPE = nullptr;
    QComboBox* ComboBoxPairwiseEnc = nullptr;
    QGroupBox* GroupBoxAuthentication = nullptr;
    QLabel* AuthenLabel = nullptr;
    QComboBox* AuthenComboBox = nullptr;
    QPushButton* BitBtnEnterPassphraseForKeys = nullptr;

    // The six key edits in order, KeyEdit1 .. KeyEdit6.
    std::array<QLineEdit*, 6> KeyEdits() const;

    // True while key edits stand for keys that the device keeps.
    bool KeyPlaceholder() const { return FKeyPlaceholder; }
    // The keys shown from here on count as the user's, placeholders included:
    // before the editor is filled, and whenever the key generation closes.
    void ClearKeyPlaceholder() { FKeyPlaceholder = false; }
    // Set by the key generation (and by settings taken from a file); the
    // document then carries it instead of keys. Nothing clears it.
    const QString& PendingPassphrase() const { return FPendingPassphrase; }
    void SetPendingPassphrase(const QString& passphrase) { FPendingPassphrase = passphrase; }

    // Replaces the encryption list's items by the modes, each carrying its
    // code, and selects "WPA2-PSK".
    void FillItems();
    // The defaults a new connection starts from: key 1 active, "Open
    // system" authentication.
    void ResetToDefaults();
    // Selects the mode at a place of the list and the ciphers (TKIP or AES,
    // -1 keeping the selection), and enables the controls the mode uses.
    void AdoptSecurity(int encryptionIndex, int groupCipherIndex, int pairwiseCipherIndex);
    // The encryption mode code of the selected item; -1 with none.
    int SelectedEncryptionCode() const;
    // The checked key radio button's number, 1 to 4.
    int ActiveKey() const;
    // Checks the radio button of key 1 to 4.
    void SetActiveKey(int key);

    // Puts a key the configuration gave into an edit, in grey; an empty one
    // becomes the placeholder unless defaults are shown.
    void ShowKey(QLineEdit* edit, const QString& key, bool defaultsInUse);
    // Enables the controls that the selected mode uses, as choosing the mode
    // does: after the editor was filled or a scanned network adopted.
    void FollowSelectedMode() { EncrypComboBoxChange(); }

signals:
    void ConfigChange(QObject* Sender);
    // "Passphrase..." was pressed.
    void PassphraseRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void EncrypComboBoxChange();
    void KeyEditClick(QLineEdit* Sender);
    void KeyEditExit(QLineEdit* Sender);
    void RadioButtonKeyChange(QRadioButton* Sender);

    void SetGrey(QLineEdit* edit, bool grey);

    bool FKeyPlaceholder = false;
    QString FPendingPassphrase;
};
