#include "help_window.h"

#include "platform/help.h"
#include "widgets/named_widget.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

QPointer<THelpWindow>& Window() {
    static QPointer<THelpWindow> window;
    return window;
}

// The help topic of a widget: its own or its nearest ancestor's.
QString TopicOf(const QWidget* widget) {
    // The nearest widget with either property wins, and on one widget HelpTopic goes before
    // HelpContext. The walk also crosses from a dialog to its parent window. Without a match the
    // contents topic, number 0, is used.
    for (; widget; widget = widget->parentWidget()) {
        const QVariant topic = widget->property("HelpTopic");
        if (topic.isValid())
            return topic.toString();
        const QVariant context = widget->property("HelpContext");
        if (context.isValid())
            return Platform::HelpTopicFile(context.toInt());
    }
    return Platform::HelpTopicFile(0);
}

// F1 anywhere in the program shows the topic of where the user is.
class TF1Filter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // An application filter also sees the key on its way to the native window object, which is
        // not a widget; only the delivery to a widget tells where the user is.
        if (event->type() != QEvent::KeyPress ||
            static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1 || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        // F1 inside the help window is left alone, so it does not replace the topic being read.
        if (widget->window() == Window().data())
            return false;
        Platform::ShowHelpTopic(TopicOf(widget));
        return true;
    }
};

// Qt announces a plain QWidget as a pane inside some other window, even a
// top-level one; the help is a window of its own.
QAccessibleInterface* AccessibleHelpWindow(const QString& className, QObject* object) {
    if (className != QLatin1String(THelpWindow::staticMetaObject.className()) ||
        !object->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

} // namespace

THelpWindow::THelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    [[maybe_unused]] static const bool announcedAsWindow = [] {
        QAccessible::installFactory(AccessibleHelpWindow);
        return true;
    }();
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Norvel Remote Device Configuration Help"));
    // Without a modal dialog to belong to, the help is a top-level window
    // beside the main window, and Qt would let the program run on while it
    // shows. It is a companion of the main window, not a window the program
    // lives for.
    setAttribute(Qt::WA_QuitOnClose, false);
    HelpContentsBtn = Named(new QPushButton(QStringLiteral("&Contents")), "HelpContentsBtn");
    HelpBackBtn = Named(new QPushButton(QStringLiteral("&Back")), "HelpBackBtn");
    HelpForwardBtn = Named(new QPushButton(QStringLiteral("&Forward")), "HelpForwardBtn");
    HelpFindEdit = Named(new QLineEdit, "HelpFindEdit");
    HelpFindEdit->setAccessibleName(QStringLiteral("Find in topic"));
    HelpFindEdit->setPlaceholderText(QStringLiteral("Find in topic"));
    HelpFindBtn = Named(new QPushButton(QStringLiteral("Find &Next")), "HelpFindBtn");
    HelpFindResult = Named(new QLabel, "HelpFindResult");
    HelpFindResult->hide();
    HelpBrowser = Named(new QTextBrowser, "HelpBrowser");
    HelpBrowser->setAccessibleName(QStringLiteral("Help topic"));
    HelpBrowser->setSearchPaths({Platform::HelpFolder()});
    HelpBrowser->setOpenExternalLinks(false);
    HelpBackBtn->setEnabled(false);
    HelpForwardBtn->setEnabled(false);

    auto* bar = new QHBoxLayout;
    for (QWidget* control :
         {static_cast<QWidget*>(HelpContentsBtn), static_cast<QWidget*>(HelpBackBtn),
          static_cast<QWidget*>(HelpForwardBtn)})
        bar->addWidget(control);
    bar->addStretch(1);
    bar->addWidget(HelpFindEdit);
    bar->addWidget(HelpFindBtn);
    bar->addWidget(HelpFindResult);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(HelpBrowser, 1);

    connect(HelpContentsBtn, &QPushButton::clicked, this,
            [this] { ShowTopic(Platform::HelpTopicFile(0)); });
    connect(HelpBackBtn, &QPushButton::clicked, HelpBrowser, &QTextBrowser::backward);
    connect(HelpForwardBtn, &QPushButton::clicked, HelpBrowser, &QTextBrowser::forward);
    connect(HelpBrowser, &QTextBrowser::backwardAvailable, HelpBackBtn, &QWidget::setEnabled);
    connect(HelpBrowser, &QTextBrowser::forwardAvailable, HelpForwardBtn, &QWidget::setEnabled);
    connect(HelpFindBtn, &QPushButton::clicked, this, &THelpWindow::FindNext);
    connect(HelpFindEdit, &QLineEdit::returnPressed, this, &THelpWindow::FindNext);
    connect(HelpFindEdit, &QLineEdit::textEdited, this, [this] { ShowFindResult(QString()); });

    // One shortcut for all the keys: two shortcuts on the same key (the
    // desktop's Close may be Ctrl+W itself) would both stay silent.
    QList<QKeySequence> closeKeys = QKeySequence::keyBindings(QKeySequence::Close);
    for (const QKeySequence& key :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)})
        if (!closeKeys.contains(key))
            closeKeys.append(key);
    auto* closeShortcut = new QShortcut(this);
    closeShortcut->setKeys(closeKeys);
    connect(closeShortcut, &QShortcut::activated, this, &QWidget::close);
    resize(640, 560);
}

void THelpWindow::ShowTopic(const QString& topic) {
    // A topic may name a section of its file: "file.html#section".
    const qsizetype hash = topic.indexOf(QLatin1Char('#'));
    // Without a "#", hash is -1 and left(-1) gives the whole text. The section is split off first
    // because fromLocalFile would take the "#" as part of the file name.
    QUrl source = QUrl::fromLocalFile(
        QFileInfo(QDir(Platform::HelpFolder()), topic.left(hash)).absoluteFilePath());
    if (hash >= 0)
        source.setFragment(topic.mid(hash + 1));
    HelpBrowser->setSource(source);
    // show() does nothing for a window that is already open, so raising and activating bring it
    // out from behind others.
    show();
    raise();
    activateWindow();
}

QString THelpWindow::CurrentTopic() const {
    // The local path has no fragment: after "file.html#section" this gives "file.html".
    return QFileInfo(HelpBrowser->source().toLocalFile()).fileName();
}

void THelpWindow::FindNext() {
    const QString text = HelpFindEdit->text();
    if (text.isEmpty())
        return;
    // From the top again once the end is reached.
    bool found = HelpBrowser->find(text);
    if (!found) {
        HelpBrowser->moveCursor(QTextCursor::Start);
        found = HelpBrowser->find(text);
    }
    ShowFindResult(found ? QString() : QStringLiteral("Not found"));
}

void THelpWindow::ShowFindResult(const QString& text) {
    HelpFindResult->setText(text);
    HelpFindResult->setVisible(!text.isEmpty());
    // Read with the find field, where the focus stays.
    HelpFindEdit->setAccessibleDescription(text);
}

void InstallHelpWindow() {
    Platform::SetHelpPresenter([](const QString& topic) {
        // While a modal dialog runs, only its own windows take input: the
        // help then belongs to it, and goes with it.
        QWidget* modal = QApplication::activeModalWidget();
        // A window opened without a modal dialog has a null parent; once a dialog is active the
        // parents differ, and the window is replaced by one that the dialog owns. The delete nulls
        // the QPointer, which makes the next test create the new window.
        if (Window() && Window()->parentWidget() != modal)
            delete Window().data();
        if (!Window())
            Window() = new THelpWindow(modal);
        Window()->ShowTopic(topic);
    });
    qApp->installEventFilter(new TF1Filter(qApp));
    // A window without a parent has no owner, as the QPointer only observes it; it has to go while
    // the application object still exists. Deleting null is harmless.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { delete Window().data(); });
}

// Null again after a dialog that owned the window was destroyed, so callers should not keep the
// pointer.
THelpWindow* HelpWindow() {
    return Window().data();
}
