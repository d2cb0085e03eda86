#include "startup_windows.h"

#include "app/main_form.h"
#include "editor/check_config_result_dialog.h"
#include "editor/generate_keys_dialog.h"
#include "select/select_device_dialog.h"

TStartupWindows::TStartupWindows() = default;
TStartupWindows::TStartupWindows(TStartupWindows&&) noexcept = default;

TStartupWindows& TStartupWindows::operator=(TStartupWindows&& other) noexcept {
    if (this != &other) {
        Release();
        MainForm = std::move(other.MainForm);
        SelectDevice = std::move(other.SelectDevice);
        GenerateKeys = std::move(other.GenerateKeys);
        CheckConfigResult = std::move(other.CheckConfigResult);
    }
    return *this;
}

TStartupWindows::~TStartupWindows() {
    Release();
}

void TStartupWindows::Release() {
    // The dialogs are the main window's children: they go first, on their own.
    CheckConfigResult.reset();
    GenerateKeys.reset();
    SelectDevice.reset();
    MainForm.reset();
}

TStartupWindows CreateStartupWindows(const QStringList& arguments, TDeviceSnapshot& snapshot) {
    TStartupWindows windows;
    windows.MainForm = std::make_unique<TMainForm>(arguments, snapshot);
    windows.SelectDevice = std::make_unique<TSelectDeviceDlg>(
        snapshot, windows.MainForm->Options().AnyDevice, windows.MainForm.get());
    windows.GenerateKeys = std::make_unique<TGenerateKeysDlg>(windows.MainForm.get());
    windows.CheckConfigResult = std::make_unique<TCheckConfigResultDlg>(windows.MainForm.get());
    return windows;
}
