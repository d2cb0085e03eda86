/*
 * Shows setting changes as rows of a three-column list, once for the editor's unwritten settings
 * and once for the configurations a device held earlier. While it is being built, the history
 * dialog asks the changesOf callback about each usable version and stores the answers, so moving
 * the selection compares nothing again. A row of the version list, its entry in FVersions and its
 * entry in FChanges share one index, and both selection getters depend on that. Neither dialog
 * writes to the device: accepting the history dialog tells its caller to fetch SelectedVersion()
 * and restore it.
 */
#include "changes_dialogs.h"

#include "core/message_box.h"
#include "widgets/named_widget.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The tree is made without a parent, so the caller has to put it into a layout, which gives it
// one. The third caption is only a default: both dialogs replace it with their own.
QTreeWidget* ChangesTree(const char* name, const QString& accessibleName) {
    auto* list = Named(new QTreeWidget, name);
    list->setAccessibleName(accessibleName);
    list->setHeaderLabels(
        {QStringLiteral("Setting"), QStringLiteral("Now"), QStringLiteral("After")});
    // The rows have no children, so the space for expand marks is left out.
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return list;
}

} // namespace

// Clearing first makes repeated calls replace the rows, and an empty list of changes leaves an
// empty tree. The history dialog relies on both each time its selection moves.
void FillChangesList(QTreeWidget* list, const QList<TFieldChange>& changes) {
    list->clear();
    for (const TFieldChange& change : changes) {
        const TShownChange shown = ChangeInPageWords(change);
        // The tree owns the item from here on and deletes it at the next clear().
        list->addTopLevelItem(new QTreeWidgetItem({shown.Caption, shown.From, shown.To}));
    }
}

// A version without a valid time gives "-", so the text is never empty.
QString VersionTimeText(const THistoryVersion& version) {
    return version.Time.isValid()
               ? version.Time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
               : QStringLiteral("-");
}

TReviewChangesDlg::TReviewChangesDlg(std::uint32_t serial, const QList<TFieldChange>& changes,
                                     QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("ReviewChangesDlg"));
    setProperty("HelpTopic", QStringLiteral("review-changes.html"));
    setWindowTitle(QStringLiteral("Review Changes"));
    LabelIntro = Named(new QLabel, "LabelIntro");
    LabelIntro->setWordWrap(true);
    // Without changes only the sentence differs; the list below it stays in place with no rows.
    LabelIntro->setText(changes.isEmpty()
                            ? QStringLiteral("Writing the settings would change nothing on the "
                                             "device with S/N %1.")
                                  .arg(serial)
                            : QStringLiteral("Writing the settings would change this on the "
                                             "device with S/N %1:")
                                  .arg(serial));
    ChangesList = ChangesTree("ChangesList", QStringLiteral("Changes"));
    ChangesList->headerItem()->setText(2, QStringLiteral("After writing"));
    FillChangesList(ChangesList, changes);
    LabelIntro->setBuddy(ChangesList);

    auto* buttons = new QDialogButtonBox;
    CloseBtn = Named(buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole),
                     "CloseBtn");
    // Enter closes the dialog, as Escape does.
    CloseBtn->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelIntro);
    layout->addWidget(ChangesList, 1);
    layout->addWidget(buttons);
    resize(480, 320);
}

// changesOf is called only while the constructor runs and is not kept, so what it captures by
// reference need not outlive this call. The versions are moved into FVersions, and everything
// below has to read them there.
THistoryDlg::THistoryDlg(std::uint32_t serial, std::vector<THistoryVersion> versions,
                         const TChangesOf& changesOf, QWidget* parent)
    : QDialog(parent), FVersions(std::move(versions)) {
    setObjectName(QStringLiteral("HistoryDlg"));
    setProperty("HelpTopic", QStringLiteral("history.html"));
    setWindowTitle(QStringLiteral("History of S/N %1").arg(serial));
    LabelIntro = Named(new QLabel, "LabelIntro");
    LabelIntro->setWordWrap(true);
    LabelIntro->setText(FVersions.empty()
                            ? QStringLiteral("No configuration of this device has been kept yet. "
                                             "One is kept before every write, factory reset and "
                                             "restore.")
                            : QStringLiteral("&Configurations the device held before each change, "
                                             "newest first:"));

    VersionList = Named(new QTreeWidget, "VersionList");
    VersionList->setAccessibleName(QStringLiteral("Kept configurations"));
    VersionList->setHeaderLabels({QStringLiteral("Kept"), QStringLiteral("Before"),
                                  QStringLiteral("Restoring changes"), QStringLiteral("Outcome")});
    VersionList->setRootIsDecorated(false);
    VersionList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The "&C" of the label moves the focus to this list. The text for an empty history has no
    // such key.
    LabelIntro->setBuddy(VersionList);
    for (const THistoryVersion& version : FVersions) {
        QList<TFieldChange> changes;
        QString summary;
        // An unusable version is still listed, with its problem in place of a summary, but its
        // document is never handed to changesOf.
        if (!version.Usable()) {
            summary = QStringLiteral("unusable: this file %1").arg(version.Problem);
        } else {
            changes = changesOf(version);
            // No change gives "nothing shown here", one gives the caption of that setting, and
            // three give "3 settings".
            summary = changes.isEmpty()     ? QStringLiteral("nothing shown here")
                      : changes.size() == 1 ? FieldCaption(changes.front().Name)
                                            : QStringLiteral("%1 settings").arg(changes.size());
        }
        // Pushed for unusable versions too, as an empty list. Skipping them would shift each later
        // entry against its row, and the lower list would show the changes of another version.
        FChanges.push_back(changes);
        auto* row = new QTreeWidgetItem(
            {VersionTimeText(version),
             version.Action.isEmpty() ? QStringLiteral("-") : version.Action, summary,
             version.Outcome.isEmpty() ? QStringLiteral("-") : version.Outcome});
        row->setToolTip(0, version.Id);
        // An outcome may be longer than the window is wide.
        row->setToolTip(3, version.Outcome);
        // Only the summary is drawn in the disabled colour. The row can still be selected, and
        // VersionSelected() then keeps Restore off.
        if (!version.Usable())
            row->setForeground(2, palette().brush(QPalette::Disabled, QPalette::Text));
        VersionList->addTopLevelItem(row);
    }

    auto* changesLabel = new QLabel(QStringLiteral("What restoring the selected one &changes:"));
    VersionChanges = ChangesTree("VersionChanges", QStringLiteral("What restoring changes"));
    VersionChanges->headerItem()->setText(2, QStringLiteral("Restored"));
    changesLabel->setBuddy(VersionChanges);

    auto* buttons = new QDialogButtonBox;
    RestoreBtn = Named(buttons->addButton(QStringLiteral("&Restore"), QDialogButtonBox::ActionRole),
                       "RestoreBtn");
    CloseBtn = Named(buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole),
                     "CloseBtn");
    RestoreBtn->setEnabled(false);
    // A dialog's push buttons become the default when they take the focus. With that turned off,
    // Enter goes to Close and not to Restore.
    RestoreBtn->setAutoDefault(false);
    CloseBtn->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(RestoreBtn, &QPushButton::clicked, this, &THistoryDlg::RestoreBtnClick);
    // Connected before the first row is made current below, so that this first selection already
    // fills the lower list and sets the state of Restore.
    connect(VersionList, &QTreeWidget::currentItemChanged, this, &THistoryDlg::VersionSelected);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelIntro);
    layout->addWidget(VersionList, 2);
    layout->addWidget(changesLabel);
    layout->addWidget(VersionChanges, 1);
    layout->addWidget(buttons);
    resize(560, 440);
    // Starts on the first row. Without versions nothing is selected, and Restore stays disabled as
    // set above.
    if (VersionList->topLevelItemCount() > 0)
        VersionList->setCurrentItem(VersionList->topLevelItem(0));
}

// Without a current item the index is -1 and the result is null. Otherwise the pointer leads into
// FVersions and is valid only as long as the dialog lives; a caller that needs the version longer
// copies it.
const THistoryVersion* THistoryDlg::SelectedVersion() const {
    const int row = VersionList->indexOfTopLevelItem(VersionList->currentItem());
    return row >= 0 && size_t(row) < FVersions.size() ? &FVersions[size_t(row)] : nullptr;
}

// An empty list can mean no selection, an unusable version or a version that changes nothing
// shown, so callers check the version itself as well.
QList<TFieldChange> THistoryDlg::SelectedChanges() const {
    const int row = VersionList->indexOfTopLevelItem(VersionList->currentItem());
    return row >= 0 && size_t(row) < FChanges.size() ? FChanges[size_t(row)]
                                                     : QList<TFieldChange>();
}

// Runs on each change of the current row and keeps the lower list and Restore in step with it.
void THistoryDlg::VersionSelected() {
    const THistoryVersion* version = SelectedVersion();
    FillChangesList(VersionChanges, SelectedChanges());
    RestoreBtn->setEnabled(version && version->Usable());
}

// Tests the selection again and does not rely on the button's state alone, since the version is
// dereferenced below.
void THistoryDlg::RestoreBtnClick() {
    const THistoryVersion* version = SelectedVersion();
    if (!version || !version->Usable())
        return;
    const QStringList lines = ChangeLines(SelectedChanges());
    QString text = QStringLiteral("Restore the configuration that the device held on %1, kept "
                                  "before a %2? It is written to the device as it was kept, "
                                  "passwords and keys included, and the device restarts.")
                       .arg(VersionTimeText(*version), version->Action);
    text += lines.isEmpty()
                ? QStringLiteral("\r\rThe settings shown here stay as they are.")
                : QStringLiteral("\r\rRestoring changes:\r") + lines.join(QLatin1Char('\r'));
    // Only Yes accepts. After any other answer the dialog stays open with the same row selected.
    if (MessageBox::Show(MessageBox::Kind::Confirmation, text, MessageBox::Buttons::YesNo, this,
                         MessageBox::Result::No) == MessageBox::Result::Yes)
        accept();
}
