// The review of the editor's changes, the device's kept configurations, and
// the settings in files, in the main window.

#include "app/changes_dialogs.h"
#include "app/main_form.h"
#include "config/config_document.h"
#include "config/document_check.h"
#include "config/nvrlibxml.h"
#include "core/message_box.h"
#include "editor/editor_pages.h"
#include "platform/read_file.h"
#include "platform/replace_file.h"
#include "settings/config_writer.h"
#include "settings/document_settings.h"
#include "widgets/message_box_presenter.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QStatusBar>

namespace CD = ConfigDocument;

namespace {

// How long the status bar tells what a file or history action did.
constexpr int ConfirmationMs = 10000;

// A file dialog of the program's own, so that it runs like its other dialogs.
void PrepareFileDialog(QFileDialog& dialog, const char* name, QFileDialog::AcceptMode mode) {
    dialog.setObjectName(QLatin1String(name));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    dialog.setNameFilters(
        {QStringLiteral("Configuration documents (*.xml)"), QStringLiteral("All files (*)")});
    // Qt's dialog leaves two of its labels unbound: bound, they name their
    // lists to a screen reader.
    for (const auto& [label, list] :
         {std::pair{"lookInLabel", "lookInCombo"}, std::pair{"fileTypeLabel", "fileTypeCombo"}}) {
        auto* caption = dialog.findChild<QLabel*>(QLatin1String(label));
        auto* widget = dialog.findChild<QWidget*>(QLatin1String(list));
        if (caption && widget && !caption->buddy())
            caption->setBuddy(widget);
    }
}

void ShowError(QWidget* owner, const QString& text) {
    MessageBox::Show(MessageBox::Kind::Error, text, MessageBox::Buttons::Ok, owner);
}

} // namespace

QList<TFieldChange> TMainForm::PendingChanges() const {
    const TVelm& device = FService.Device();
    return ChangedFields(SettingFields(FFilledSettings, ShapeOf(device, FFilledPassword)),
                         SettingFields(GatherSettings(EditorPages(), ProfileName),
                                       ShapeOf(device, device.Password)));
}

void TMainForm::ReviewChangesBtnClick() {
    if (!FService.SessionReady())
        return;
    TReviewChangesDlg dialog(std::uint32_t(FService.Device().SerialNumber), PendingChanges(), this);
    ExecDialog(&dialog);
}

void TMainForm::ButtonHistoryClick() {
    if (!FService.HasSession() || !FService.SessionReady() || OperationRunning())
        return;
    const TVelm& device = FService.Device();
    const auto serial = std::uint32_t(device.SerialNumber);
    // Against what the device holds now, as the program last read it there
    // (the session's text is emptied by a write whose check failed).
    const QByteArray current = FService.HeldDocument();
    THistoryDlg dialog(
        serial, FService.History().Versions(serial),
        [&](const THistoryVersion& version) {
            return DocumentChanges(current, version.Document, device);
        },
        this);
    if (ExecDialog(&dialog) != QDialog::Accepted || !dialog.SelectedVersion())
        return;
    const THistoryVersion version = *dialog.SelectedVersion();
    if (ApplyWith([this, &version](TRestartPolicy restart) {
            return FService.RestoreVersion(version, restart);
        }))
        ConfirmInStatusBar(
            QStringLiteral("Restored the configuration of %1")
                .arg(version.Time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
}

void TMainForm::ConfirmInStatusBar(const QString& text) {
    // Over the panels for a while; they show again afterwards.
    statusBar()->showMessage(text, ConfirmationMs);
}

void TMainForm::SaveToFile(bool includeSecrets) {
    QFileDialog dialog(this, QStringLiteral("Save Settings to File"));
    PrepareFileDialog(dialog, "SaveSettingsDlg", QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("xml"));
    dialog.selectFile(
        QDir(QDir::homePath())
            .filePath(QStringLiteral("norvel-%1.xml").arg(FService.Device().SerialNumber)));
    if (ExecDialog(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();

    // The document the editor's settings make; the device record is a copy,
    // so saving changes nothing of the session.
    TVelm device = FService.Device();
    QByteArray text = WriteConfigDocument(GatherSettings(EditorPages(), ProfileName), device);
    if (!includeSecrets && !text.isEmpty()) {
        TrevAviXML reader;
        text = reader.LoadFromText(text) == 0 ? reader.WithoutSecrets() : QByteArray();
    }
    if (text.isEmpty()) {
        ShowError(this, QStringLiteral("The settings could not be made into a configuration "
                                       "document. Nothing was saved."));
        return;
    }
    QString error;
    if (!Platform::ReplaceFile(path, text, includeSecrets, &error)) {
        ShowError(this, QStringLiteral("%1 could not be written: %2").arg(path, error));
        return;
    }
    ConfirmInStatusBar(includeSecrets
                           ? QStringLiteral("Saved to %1, with passwords and keys").arg(path)
                           : QStringLiteral("Saved to %1").arg(path));
}

void TMainForm::LoadFromFile() {
    if (!FService.SessionReady() || OperationRunning())
        return;
    QFileDialog dialog(this, QStringLiteral("Load Settings from File"));
    PrepareFileDialog(dialog, "LoadSettingsDlg", QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (ExecDialog(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();

    // Never blocks: a FIFO or a device under the name is refused, as is a
    // file larger than any document a device takes.
    const Platform::TFileRead read = Platform::ReadRegularFile(path, CD::MaxReadBytes);
    if (!read.Ok()) {
        ShowError(this,
                  QStringLiteral("%1 %2. The settings were not changed.").arg(path, read.Problem));
        return;
    }
    const QByteArray& text = read.Bytes;
    // One box names the file and what is wrong with it; the editor stays as
    // it is unless it takes the file.
    TrevAviXML reader;
    QString problem;
    if (text.isEmpty() || reader.LoadFromFileText(text, problem) != 0) {
        ShowError(this,
                  QStringLiteral("%1 is not a configuration document%2. The settings were "
                                 "not changed.")
                      .arg(path, problem.isEmpty() ? QString() : QStringLiteral(": ") + problem));
        return;
    }
    if (reader.RootName() != QLatin1String(CD::Element::Root)) {
        ShowError(this, QStringLiteral("%1 is not a configuration document: its root element is "
                                       "<%2>, not <%3>. The settings were not changed.")
                            .arg(path, reader.RootName(), QLatin1String(CD::Element::Root)));
        return;
    }
    // The editor would read every word it does not know as a default; a file
    // that says anything the format does not know is not taken.
    if (const QStringList given = CheckDocumentAsGiven(reader); !given.isEmpty()) {
        ShowError(this, QStringLiteral("%1 cannot be loaded:\r\n\r\n%2\r\n\r\nThe settings were "
                                       "not changed.")
                            .arg(path, given.join(QStringLiteral("\r\n"))));
        return;
    }
    // The file's secrets count as a fleet apply takes them: its passphrase or
    // keys, its passwords and its protection. What it does not hold stays as
    // the editor has it (the keys: the device's own), so a file saved without
    // its secrets never clears them.
    TVelm& device = FService.Device();
    TDocumentDevice owner;
    owner.SerialNumber = std::uint32_t(device.SerialNumber);
    owner.EanLow = device.EanLow;
    owner.EanHigh = device.EanHigh;
    owner.SessionPassword = device.Password;
    const TApplySettings apply =
        SettingsToApply(reader, GatherSettings(EditorPages(), ProfileName), owner, true);
    TFillSource source;
    source.ConfigText = text;
    source.Loaded = &reader;
    source.SessionPassword = apply.Settings.NoDevicePassword ? QString() : apply.DevicePassword;
    source.SerialNumber = owner.SerialNumber;
    source.EanLow = owner.EanLow;
    const TFillResult result = ::FillEditor(EditorPages(), source);
    ShowFileSecrets(EditorPages(), apply.Settings);
    // The editor changes the device password as the password dialog does.
    device.Password = apply.Settings.NoDevicePassword ? QString() : apply.DevicePassword;
    ProfileName = result.ProfileName;
    // Settings that still have to be written.
    SettingsChanged = true;
    ConfirmInStatusBar(QStringLiteral("Loaded %1: not written to the device yet").arg(path));
}
