#pragma once

// The editor's five pages as the main window holds them, without the window:
// every change they report sets the flag that the window's ConfigChange
// sets, the Accessibility page changes a device password of its own, and the
// Security page's "Passphrase..." button generates keys as in the window.

#include "editor/accessibility_page.h"
#include "editor/configure_page.h"
#include "editor/editor_pages.h"
#include "editor/key_generation.h"
#include "editor/network_page.h"
#include "editor/security_page.h"
#include "editor/settings_page.h"

#include <QVBoxLayout>
#include <QWidget>

#include <initializer_list>

struct TEditor {
    QWidget window;
    TConfigurePage* ConfigurePage = new TConfigurePage;
    TSecurityPage* SecurityPage = new TSecurityPage;
    TNetworkPage* NetworkPage = new TNetworkPage;
    TAccessibilityPage* AccessibilityPage = new TAccessibilityPage;
    TSettingsPage* SettingsPage = new TSettingsPage;
    bool SettingsChanged = false;
    struct {
        QString Password;
    } Device;

    TEditor() {
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* page : std::initializer_list<QWidget*>{
                 ConfigurePage, SecurityPage, NetworkPage, AccessibilityPage, SettingsPage})
            layout->addWidget(page);
        ConfigurePage->FillItems();
        SecurityPage->FillItems();
        const auto changed = [this] {
            SettingsChanged = true;
        };
        QObject::connect(ConfigurePage, &TConfigurePage::ConfigChange, &window, changed);
        QObject::connect(SecurityPage, &TSecurityPage::ConfigChange, &window, changed);
        QObject::connect(NetworkPage, &TNetworkPage::ConfigChange, &window, changed);
        QObject::connect(AccessibilityPage, &TAccessibilityPage::ConfigChange, &window, changed);
        QObject::connect(SettingsPage, &TSettingsPage::ConfigChange, &window, changed);
        AccessibilityPage->SetDevicePassword(&Device.Password);
        ConnectKeyGeneration(EditorPages());
    }
    TEditorPages EditorPages() const {
        return {ConfigurePage, SecurityPage, NetworkPage, AccessibilityPage, SettingsPage};
    }
    void show() { window.show(); }
    template <class T> T findChild(const QString& name) const { return window.findChild<T>(name); }
};
