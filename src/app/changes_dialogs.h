#pragma once

// The windows that show what a write changes on the device: the review of
// the editor's unwritten changes, and the device's kept versions with what
// restoring each would change.

#include "service/device_history.h"
#include "settings/settings_fields.h"

#include <QDialog>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

// Fills a list of three columns (setting, now, after) with the changes.
void FillChangesList(QTreeWidget* list, const QList<TFieldChange>& changes);

// What writing the editor's settings would change, one row per setting.
class TReviewChangesDlg : public QDialog {
    Q_OBJECT
public:
    TReviewChangesDlg(std::uint32_t serial, const QList<TFieldChange>& changes,
                      QWidget* parent = nullptr);

    QLabel* LabelIntro;
    QTreeWidget* ChangesList;
    QPushButton* CloseBtn;
};

// The device's kept versions, newest first. Restore asks once, showing what
// the version would change, and then accepts the dialog: the caller restores
// SelectedVersion().
class THistoryDlg : public QDialog {
    Q_OBJECT
public:
    // What restoring a version would change on the device.
    using TChangesOf = std::function<QList<TFieldChange>(const THistoryVersion&)>;
    THistoryDlg(std::uint32_t serial, std::vector<THistoryVersion> versions,
                const TChangesOf& changesOf, QWidget* parent = nullptr);

    const THistoryVersion* SelectedVersion() const;

    QLabel* LabelIntro;
    QTreeWidget* VersionList;
    QTreeWidget* VersionChanges;
    QPushButton* RestoreBtn;
    QPushButton* CloseBtn;

private:
    // What restoring the selected version changes; nothing without one.
    QList<TFieldChange> SelectedChanges() const;
    void VersionSelected();
    void RestoreBtnClick();

    std::vector<THistoryVersion> FVersions;
    std::vector<QList<TFieldChange>> FChanges;
};

// "2026-12-15 14:02:11" in local time.
QString VersionTimeText(const THistoryVersion& version);
