/*
 * Shows a list of HTML lines in a read-only viewer with copy, select all and help. The constructor
 * prepares the viewer, menu and buttons, and SetMessages then fills the viewer. Copying has two
 * routes to the same call: Ctrl+C, caught by an event filter on the viewer, and the context menu,
 * whose Copy entry is updated each time the menu opens.
 */
#include "check_config_result_dialog.h"

#include "platform/help.h"
#include "widgets/named_widget.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// Fixed height of the button row. With no margins or spacing in the outer layout, a window 272
// high leaves 272 - 41 = 231 for the viewer.
constexpr int PanelHeight = 41;

} // namespace

TCheckConfigResultDlg::TCheckConfigResultDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CheckConfigResultDlg"));
    setProperty("HelpTopic", QStringLiteral("check-result.html"));
    setWindowTitle(QStringLiteral("Checking Configuration..."));
    // The system menu with its close box is the only border icon.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    // The window is never smaller than 400 x 300 with its frame; Qt measures
    // without the frame, which takes about 8 x 28 of that.
    setMinimumSize(392, 272);
    resize(392, 272);

    HTMLViewer1 = Named(new QTextBrowser, "HTMLViewer1");
    HTMLViewer1->setAccessibleName(QStringLiteral("Check result"));
    HTMLViewer1->setReadOnly(true);
    // Follows setReadOnly, which chooses interaction flags of its own. These allow selecting by
    // mouse and keyboard but leave out the link flags.
    HTMLViewer1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A list of lines, never a page to navigate from.
    HTMLViewer1->setOpenLinks(false);
    HTMLViewer1->setOpenExternalLinks(false);
    HTMLViewer1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    HTMLViewer1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    HTMLViewer1->setLineWrapMode(QTextEdit::WidgetWidth);
    HTMLViewer1->document()->setDefaultFont(QFont(QStringLiteral("Tahoma"), 8));
    // A default style sheet applies only to HTML set after it, so this must stay ahead of the
    // setHtml call in SetMessages.
    HTMLViewer1->document()->setDefaultStyleSheet(
        QStringLiteral("pre, code, tt { font-family: \"Courier New\"; }"));
    // Replaces the viewer's built-in menu with a signal, which opens PopupMenu1 below.
    HTMLViewer1->setContextMenuPolicy(Qt::CustomContextMenu);
    HTMLViewer1->installEventFilter(this);

    PopupMenu1 = Named(new QMenu(this), "PopupMenu1");
    Copytoclipboard1 = Named(PopupMenu1->addAction(QStringLiteral("&Copy")), "Copytoclipboard1");
    Selectall1 = Named(PopupMenu1->addAction(QStringLiteral("Select &All")), "Selectall1");

    CloseBtn = Named(new QPushButton(QStringLiteral("Close")), "CloseBtn");
    HelpBtn = Named(new QPushButton(QStringLiteral("&Help")), "HelpBtn");
    // Enter presses Close as well as Esc does.
    CloseBtn->setDefault(true);
    // Buttons in a dialog take over Enter when focused unless this is off; without it, Enter on
    // Help would open help instead of closing.
    HelpBtn->setAutoDefault(false);

    auto* panel = new QWidget;
    panel->setFixedHeight(PanelHeight);
    auto* buttons = new QHBoxLayout(panel);
    buttons->addStretch(1);
    buttons->addWidget(CloseBtn);
    buttons->addWidget(HelpBtn);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(HTMLViewer1, 1);
    layout->addWidget(panel);

    connect(HTMLViewer1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A scroll area reports this position in viewport coordinates, so the viewport has to do
        // the mapping.
        PopupMenu1->popup(HTMLViewer1->viewport()->mapToGlobal(at));
    });
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TCheckConfigResultDlg::PopupMenu1Popup);
    connect(Copytoclipboard1, &QAction::triggered, this,
            &TCheckConfigResultDlg::Copytoclipboard1Click);
    connect(Selectall1, &QAction::triggered, this, &TCheckConfigResultDlg::Selectall1Click);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, &TCheckConfigResultDlg::HelpBtnClick);
}

// The lines are taken as markup and not escaped here, so literal text must arrive already escaped.
// The line breaks count as plain white space in HTML: "<ul>", "<li>A</li>" and "</ul>" show as one
// bullet, A. A second call replaces the first list.
void TCheckConfigResultDlg::SetMessages(const QStringList& messages) {
    FMessages = messages;
    HTMLViewer1->setHtml(FMessages.join(QLatin1Char('\n')));
}

// The type test must come before the cast to QKeyEvent. Returning true keeps the key from the
// viewer; other events go on as usual.
bool TCheckConfigResultDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == HTMLViewer1 && event->type() == QEvent::KeyPress &&
        HTMLViewer1KeyDown(static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

bool TCheckConfigResultDlg::HTMLViewer1KeyDown(QKeyEvent* event) {
    // Only the Ctrl bit is tested, so Ctrl+Shift+C copies too.
    if (event->key() == Qt::Key_C && (event->modifiers() & Qt::ControlModifier)) {
        HTMLViewer1->copy();
        return true;
    }
    return false;
}

void TCheckConfigResultDlg::PopupMenu1Popup() {
    // Runs just before the menu appears, so Copy is available only when there is a selection to
    // take.
    Copytoclipboard1->setEnabled(HTMLViewer1->textCursor().hasSelection());
}

void TCheckConfigResultDlg::Copytoclipboard1Click() {
    // The viewer puts the selection on the clipboard as HTML and as plain text.
    HTMLViewer1->copy();
}

void TCheckConfigResultDlg::Selectall1Click() {
    HTMLViewer1->selectAll();
}

void TCheckConfigResultDlg::HelpBtnClick() {
    // Reads the topic back from the property set in the constructor, so the name is kept in one
    // place.
    Platform::ShowHelpTopic(property("HelpTopic").toString());
}
