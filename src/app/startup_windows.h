#pragma once

#include <QStringList>

#include <memory>

class TCheckConfigResultDlg;
class TDeviceSnapshot;
class TGenerateKeysDlg;
class TMainForm;
class TSelectDeviceDlg;

// The windows the program makes at its start: the main window and the three
// dialogs that it owns from then on. Only the main window shows by itself;
// the dialogs wait hidden. The dialogs go before the main window.
struct TStartupWindows {
    std::unique_ptr<TMainForm> MainForm;
    std::unique_ptr<TSelectDeviceDlg> SelectDevice;
    std::unique_ptr<TGenerateKeysDlg> GenerateKeys;
    std::unique_ptr<TCheckConfigResultDlg> CheckConfigResult;

    TStartupWindows();
    TStartupWindows(TStartupWindows&&) noexcept;
    TStartupWindows& operator=(TStartupWindows&&) noexcept;
    ~TStartupWindows();

private:
    void Release();
};

// Makes them with the program's arguments (after its name) and the
// application's discovery snapshot; raises what their making raises (a
// malformed "-usechannel=" value, a device library that cannot be loaded).
TStartupWindows CreateStartupWindows(const QStringList& arguments, TDeviceSnapshot& snapshot);
