// Journeys of a user who works with a screen reader and the keyboard: every
// window and dialog the program shows is walked, and every control that
// takes focus must say what it is, and Tab must go through the controls in
// the order the user sees them.

#include "app/application.h"
#include "devsim/devsim_home.h"
#include "journeys/user.h"
#include "widgets/help_window.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <algorithm>

namespace {

constexpr std::uint32_t UsbNoPassword = 10001;
constexpr std::uint32_t UsbWithPassword = 10002;
constexpr int Patience = 15000;

bool TakesTabFocus(const QWidget* widget) {
    return (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy();
}

QString WithoutMnemonic(QString text) {
    return text.remove(QRegularExpression(QStringLiteral("&(?!&)"))).trimmed();
}

// The name a screen reader announces for a control: its accessible name, a
// label bound to it (Qt looks for the label beside the control), or a
// button's own text. The title of a group around the control is no name:
// every control of the group would have the same one.
QString SpokenName(QWidget* control) {
    if (!control->accessibleName().trimmed().isEmpty())
        return control->accessibleName().trimmed();
    if (QWidget* parent = control->parentWidget())
        for (QLabel* label : parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (label->buddy() == control && !WithoutMnemonic(label->text()).isEmpty())
                return WithoutMnemonic(label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return WithoutMnemonic(button->text());
    if (auto* group = qobject_cast<QGroupBox*>(control); group && group->isCheckable())
        return WithoutMnemonic(group->title());
    if (qobject_cast<QTabBar*>(control))
        return QStringLiteral("tabs");
    return {};
}

QString Describe(QWidget* control) {
    return QStringLiteral("%1 (%2)").arg(
        control->objectName().isEmpty() ? QStringLiteral("<unnamed>") : control->objectName(),
        QLatin1String(control->metaObject()->className()));
}

// The controls that take focus, in the order the user reads them: the
// widgets of a container row by row, left to right, the controls inside a
// group together.
void VisualOrder(QWidget* container, QWidget* window, QList<QWidget*>& order) {
    QList<QWidget*> children;
    for (QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisibleTo(window) && !child->isWindow())
            children.append(child);
    const auto top = [window](QWidget* widget) {
        return widget->mapTo(window, QPoint()).y();
    };
    const auto left = [window](QWidget* widget) {
        return widget->mapTo(window, QPoint()).x();
    };
    std::stable_sort(children.begin(), children.end(),
                     [&](QWidget* a, QWidget* b) { return top(a) < top(b); });
    // A widget belongs to the row of the first one when it starts above that
    // one's middle.
    for (qsizetype rowStart = 0; rowStart < children.size();) {
        const int middle = top(children[rowStart]) + children[rowStart]->height() / 2;
        qsizetype rowEnd = rowStart + 1;
        while (rowEnd < children.size() && top(children[rowEnd]) < middle)
            ++rowEnd;
        std::stable_sort(children.begin() + rowStart, children.begin() + rowEnd,
                         [&](QWidget* a, QWidget* b) { return left(a) < left(b); });
        rowStart = rowEnd;
    }
    for (QWidget* child : children) {
        if (TakesTabFocus(child))
            order.append(child);
        else
            VisualOrder(child, window, order);
    }
}

// The controls in the order Tab visits them.
QList<QWidget*> TabOrder(QWidget* window) {
    QList<QWidget*> order;
    for (QWidget* widget = window->nextInFocusChain(); widget && widget != window;
         widget = widget->nextInFocusChain())
        if (widget->window() == window && TakesTabFocus(widget) && widget->isVisibleTo(window))
            order.append(widget);
    return order;
}

QStringList Describe(const QList<QWidget*>& controls) {
    QStringList names;
    for (QWidget* control : controls)
        names.append(Describe(control));
    return names;
}

// What a screen reader user meets wrongly in the window as it shows now.
QStringList Faults(QWidget* window, const QString& where) {
    // As the user sees the window: with the layouts that are due done.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QStringList faults;
    QList<QWidget*> controls;
    VisualOrder(window, window, controls);
    QHash<QString, QWidget*> byName;
    for (QWidget* control : controls) {
        const QString name = SpokenName(control);
        if (name.isEmpty()) {
            faults.append(QStringLiteral("%1: %2 has no name").arg(where, Describe(control)));
            continue;
        }
        // Qt's own interface must announce the name too.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        if (!accessible || accessible->text(QAccessible::Name).isEmpty())
            faults.append(QStringLiteral("%1: %2 is silent to a screen reader")
                              .arg(where, Describe(control)));
        if (QWidget* other = byName.value(name.toLower());
            other && other->isEnabled() && control->isEnabled())
            faults.append(QStringLiteral("%1: %2 and %3 are both called \"%4\"")
                              .arg(where, Describe(other), Describe(control), name));
        byName.insert(name.toLower(), control);
    }
    // Qt's own file dialog keeps the order of every Qt program: the fields,
    // then the buttons beside them.
    if (qobject_cast<QFileDialog*>(window))
        return faults;
    const QList<QWidget*> tabOrder = TabOrder(window);
    if (tabOrder != controls)
        faults.append(QStringLiteral("%1: Tab goes\n    %2\n  but the window reads\n    %3")
                          .arg(where, Describe(tabOrder).join(QStringLiteral(", ")),
                               Describe(controls).join(QStringLiteral(", "))));
    return faults;
}

} // namespace

class TestJourneysAccessibility : public QObject {
    Q_OBJECT

private slots:
    void everyWindowSpeaksAndTabsInOrder() {
        QStringList faults;
        const auto check = [&faults](QWidget* window, const QString& where) {
            faults += Faults(window, where);
        };
        TUser user;
        user.WhenDialog(QStringLiteral("SelectDeviceDlg"), [&](QDialog* dialog) {
            QVERIFY(TUser::WaitUntil([&] { return TUser::DeviceRow(dialog, UsbNoPassword); }));
            check(dialog, QStringLiteral("device selection"));
            TUser::ChooseDevice(dialog, UsbNoPassword);
        });
        // With the diagnosis settings shown, so that they are walked too.
        user.Start({QStringLiteral("-debug")});
        QVERIFY(TUser::WaitUntil([&] { return user.Connected(); }, Patience));

        for (const char* sheet :
             {"TabSheetStatus", "TabSheetConfigure", "TabSheetSecurity", "TabSheetNetwork",
              "TabSheetAccessibility", "TabSheetSettings", "TabSheetInfo"}) {
            user.ShowPage(QLatin1String(sheet));
            check(user.Window(), QLatin1String(sheet));
        }

        struct TOpener {
            const char* Button;
            const char* Page;
            const char* Dialog;
        };
        for (const TOpener& opener :
             QList<TOpener>{{"ButtonBrowseNetworks", "TabSheetConfigure", "FormNetworkList"},
                            {"BitBtnEnterPassphraseForKeys", "TabSheetSecurity", "GenerateKeysDlg"},
                            {"ButtonHistory", "TabSheetSettings", "HistoryDlg"},
                            {"ButtonSaveToFile", "TabSheetSettings", "SaveSettingsDlg"},
                            {"ButtonLoadFromFile", "TabSheetSettings", "LoadSettingsDlg"}}) {
            user.ShowPage(QLatin1String(opener.Page));
            bool seen = false;
            user.WhenDialog(QLatin1String(opener.Dialog), [&](QDialog* dialog) {
                check(dialog, dialog->objectName());
                seen = true;
                dialog->reject();
            });
            QWidget* button = user.Find<QWidget>(QLatin1String(opener.Button));
            QVERIFY2(button && button->isEnabled(), opener.Button);
            TUser::Click(button);
            QVERIFY2(TUser::WaitUntil([&] { return seen; }, Patience), opener.Button);
        }

        // The help window, beside the main window.
        TUser::Press(user.Find<QWidget>(QStringLiteral("CancelBtn")), Qt::Key_F1);
        QVERIFY(HelpWindow() && HelpWindow()->isVisible());
        check(HelpWindow(), QStringLiteral("help window"));
        HelpWindow()->close();

        // An edit opens the review; an unsound one the check's verdict.
        user.ShowPage(QStringLiteral("TabSheetAccessibility"));
        TUser::Click(user.Find<QWidget>(QStringLiteral("RadioButtonProtectPwd")));
        QStringList seen;
        const auto checkDialog = [&](QDialog* dialog) {
            check(dialog, dialog->objectName());
            seen.append(dialog->objectName());
            dialog->reject();
        };
        for (const char* name : {"FormChangePwd", "ReviewChangesDlg", "CheckConfigResultDlg"})
            user.WhenDialog(QLatin1String(name), checkDialog);
        TUser::Click(user.Find<QWidget>(QStringLiteral("BitBtnChangePwd")));
        TUser::Click(user.Find<QWidget>(QStringLiteral("ReviewChangesBtn")));
        user.ShowPage(QStringLiteral("TabSheetNetwork"));
        TUser::Type(user.Find<QLineEdit>(QStringLiteral("IpPortNumber")), QStringLiteral("0"));
        TUser::Click(user.Find<QWidget>(QStringLiteral("ApplyBtn")));
        QVERIFY(TUser::WaitUntil([&] { return seen.size() == 3; }, Patience));
        QCOMPARE(seen,
                 QStringList({QStringLiteral("FormChangePwd"), QStringLiteral("ReviewChangesDlg"),
                              QStringLiteral("CheckConfigResultDlg")}));

        if (!faults.isEmpty())
            QFAIL(qPrintable(faults.join(QLatin1Char('\n'))));
    }

    void loginAndWrongPasswordSpeakAndTabInOrder() {
        QStringList faults;
        TUser user;
        bool wrongPasswordSeen = false;
        user.WhenDialog(QStringLiteral("SelectDeviceDlg"), [&](QDialog* dialog) {
            TUser::ChooseDevice(dialog, UsbWithPassword);
            faults += Faults(dialog, QStringLiteral("login"));
            TUser::Type(dialog->findChild<QLineEdit*>(QStringLiteral("EditPassword")),
                        QStringLiteral("wrong"));
            TUser::Click(dialog->findChild<QWidget*>(QStringLiteral("NextBtn")));
        });
        user.WhenDialog(QStringLiteral("WrongPasswordDlg"), [&](QDialog* dialog) {
            faults += Faults(dialog, dialog->objectName());
            wrongPasswordSeen = true;
            dialog->reject();
        });
        user.Start();
        QVERIFY(TUser::WaitUntil([&] { return wrongPasswordSeen; }, Patience));
        if (!faults.isEmpty())
            QFAIL(qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // Alt and a tab's underlined letter bring that page to the front from
    // every page: no control on a page takes a letter that a tab shows.
    // (Alt+A is both Apply's and the Accessibility tab's: Apply keeps it.)
    void everyTabAnswersItsAltKeyOnEveryPage() {
        TUser user;
        user.WhenDialog(QStringLiteral("SelectDeviceDlg"),
                        [](QDialog* dialog) { TUser::ChooseDevice(dialog, UsbNoPassword); });
        user.Start();
        QVERIFY(TUser::WaitUntil([&] { return user.Connected(); }, Patience));
        auto* pages = user.Find<QTabWidget>(QStringLiteral("PageControlMain"));
        // The window manager gives the window the keyboard once the
        // selection has closed.
        user.Window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(user.Window()));
        QStringList faults;
        for (int from = 0; from < pages->count(); ++from) {
            for (int to = 0; to < pages->count(); ++to) {
                const QString caption = pages->tabText(to);
                const qsizetype mark = caption.indexOf(QLatin1Char('&'));
                QVERIFY2(mark >= 0 && mark + 1 < caption.size(), qPrintable(caption));
                const QChar letter = caption.at(mark + 1).toUpper();
                if (letter == QLatin1Char('A') || from == to)
                    continue;
                user.ShowPage(pages->widget(from)->objectName());
                QWidget* focus = user.Window()->focusWidget();
                TUser::Press(focus ? focus : pages->tabBar(), Qt::Key_A + (letter.unicode() - 'A'),
                             Qt::AltModifier);
                if (pages->currentIndex() != to)
                    faults << QStringLiteral("Alt+%1 on %2 went to %3, not %4")
                                  .arg(letter)
                                  .arg(WithoutMnemonic(pages->tabText(from)),
                                       WithoutMnemonic(pages->tabText(pages->currentIndex())),
                                       WithoutMnemonic(caption));
            }
        }
        if (!faults.isEmpty())
            QFAIL(qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // Without a mouse: Tab into the key that stands for the device's own
    // one and type a new key. It is the key that gets written.
    void aKeyTypedAfterTabIsWritten() {
        TUser user;
        // WPA2 without a passphrase: the key shows as a placeholder.
        user.World().ChangeDevice(UsbNoPassword, RemovePassphrase);
        user.WhenDialog(QStringLiteral("SelectDeviceDlg"),
                        [](QDialog* dialog) { TUser::ChooseDevice(dialog, UsbNoPassword); });
        user.Start();
        QVERIFY(TUser::WaitUntil([&] { return user.Connected(); }, Patience));
        user.ShowPage(QStringLiteral("TabSheetSecurity"));
        auto* key = user.Find<QLineEdit>(QStringLiteral("KeyEdit6"));
        QCOMPARE(key->text(), QStringLiteral("[click to change]"));
        const auto focused = [&] {
            QWidget* widget = user.Window()->focusWidget();
            return widget ? widget
                          : user.Find<QTabWidget>(QStringLiteral("PageControlMain"))->tabBar();
        };
        for (int presses = 0; presses < 20 && focused() != key; ++presses)
            TUser::Press(focused(), Qt::Key_Tab);
        QCOMPARE(focused(), key);

        const QString typed = QStringLiteral("0123456789abcdef").repeated(4);
        QTest::keyClicks(key, typed);
        QCOMPARE(key->text(), typed);
        QVERIFY(TUser::WaitUntil(
            [&] { return user.Find<QWidget>(QStringLiteral("ApplyBtn"))->isEnabled(); }));
        TUser::Click(user.Find<QWidget>(QStringLiteral("ApplyBtn")));
        QVERIFY(TUser::WaitUntil(
            [&] {
                return QString::fromStdString(user.World().Device(UsbNoPassword).Document)
                    .contains(QStringLiteral("key=\"%1\"").arg(typed));
            },
            Patience));
    }
};

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    InstallHelpWindow();
    TestJourneysAccessibility test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_journeys_accessibility.moc"
