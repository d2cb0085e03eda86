/*
 * Drives an IPv4 address control, made of four number fields with dots between them, by simulated
 * keys, clicks and focus changes in a real window. Before each test a new window puts the control
 * between two plain line edits, so that focus can enter from the front or from behind and leave
 * again. The tests watch the control's signals with spies and compare the field texts with the
 * address read as text or as a number. Text set directly into a field skips the key filter and
 * stays as it is until the focus leaves that field.
 */
#include "widgets/ip_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

class TestIPEdit : public QObject {
    Q_OBJECT

    // A window with an edit before and one after the address edit, so that
    // the focus can come in and go out.
    std::unique_ptr<QWidget> window;
    // These three belong to the window, which deletes them with itself; they are never deleted
    // through these pointers, except in the test that destroys the control on purpose.
    QLineEdit* before = nullptr;
    TIPEdit* edit = nullptr;
    QLineEdit* after = nullptr;

    // Finds a field by its object name, so the names ByteEdit0 to ByteEdit3 are part of what the
    // control must keep. An unknown name gives a null pointer, which the callers do not check.
    TIPByteEdit* Field(int i) const {
        return edit->findChild<TIPByteEdit*>(QStringLiteral("ByteEdit%1").arg(i));
    }
    QLabel* Dot(int i) const {
        return edit->findChild<QLabel*>(QStringLiteral("DotLabel%1").arg(i));
    }
    QStringList Fields() const {
        QStringList texts;
        for (int i = 0; i < 4; ++i)
            texts << Field(i)->text();
        return texts;
    }
    // Writes past the key filter and without moving the focus, so a field can hold text that no
    // typing could produce, such as "999" or "-1".
    void SetFields(const QStringList& texts) {
        for (int i = 0; i < 4; ++i)
            Field(i)->setText(texts[i]);
    }
    // Like a user typing: every key goes to the widget that has the focus
    // at that moment.
    static void Type(const QString& keys) {
        for (const QChar key : keys)
            QTest::keyClicks(QApplication::focusWidget(), QString(key));
    }
    // The focus into the control and on to field i by Tab.
    bool FocusField(int i) {
        // Focus from outside lands in the first field whatever the target, so field i is reached
        // from there by i presses of Tab. Every field passed on the way is clamped as it is left,
        // so tests set their texts after this call.
        Field(0)->setFocus(Qt::TabFocusReason);
        for (int k = 0; k < i; ++k)
            QTest::keyClick(Field(k), Qt::Key_Tab);
        return QApplication::focusWidget() == Field(i);
    }

private slots:
    // Qt Test calls this before every test function and again before every row of a table, so each
    // row starts with fresh fields of "0".
    void init() {
        window = std::make_unique<QWidget>();
        auto* layout = new QHBoxLayout(window.get());
        before = new QLineEdit(window.get());
        edit = new TIPEdit(window.get());
        after = new QLineEdit(window.get());
        layout->addWidget(before);
        layout->addWidget(edit);
        layout->addWidget(after);
        window->show();
        window->activateWindow();
        // Only an active window hands out the keyboard focus; without this wait the focus checks
        // that follow could fail at random.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        before->setFocus();
        QCOMPARE(QApplication::focusWidget(), before);
    }
    void cleanup() {
        // Deletes the layout and the edits too. A control that a test has already deleted is no
        // longer among the window's children, so it is not deleted twice.
        window.reset();
        before = after = nullptr;
        edit = nullptr;
    }

    void newControl() {
        QCOMPARE(Fields(), QStringList({"0", "0", "0", "0"}));
        QCOMPARE(edit->Text(), QStringLiteral("0.0.0.0"));
        // The alignment also holds vertical flags, so only the horizontal part is compared.
        QCOMPARE(Field(0)->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QCOMPARE(Dot(0)->text(), QStringLiteral("."));
        QVERIFY(Dot(2)->isVisible());
        // There is a label after the last field as well, but it is blank and hidden, so only three
        // dots are seen.
        QCOMPARE(Dot(3)->text(), QString());
        QVERIFY(!Dot(3)->isVisible());
    }

    void typingAnAddress() {
        QSignalSpy entered(edit, &TIPEdit::Enter);
        QSignalSpy changed(edit, &TIPEdit::Change);
        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Field(0));
        // Each field's "0" is selected when the focus arrives, so typing
        // replaces it.
        Type(QStringLiteral("192."));
        QCOMPARE(QApplication::focusWidget(), Field(1));
        // The space moves on like the period does.
        Type(QStringLiteral("168 1.10"));
        QCOMPARE(QApplication::focusWidget(), Field(3));
        QCOMPARE(Fields(), QStringList({"192", "168", "1", "10"}));
        // The first field is the highest byte here: 192, 168, 1 and 10 are C0, A8, 01 and 0A.
        // NValue holds the same bytes in reverse, the first field lowest.
        QCOMPARE(edit->HValue(), 0xC0A8010Au);
        QCOMPARE(edit->NValue(), 0x0A01A8C0u);
        QCOMPARE(entered.count(), 1);
        QCOMPARE(changed.count(), 9); // one for each digit typed

        // A separator in the last field does nothing at all.
        changed.clear();
        QTest::keyClick(Field(3), Qt::Key_Period);
        QCOMPARE(QApplication::focusWidget(), Field(3));
        QCOMPARE(edit->Text(), QStringLiteral("192.168.1.10"));
        QCOMPARE(changed.count(), 0);
    }

    void keyFilter_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("selectAll");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("expected");

        const Qt::KeyboardModifiers none = Qt::NoModifier;
        // Everything is selected, so a key that gets through replaces the whole text. The rows
        // that expect "12" again thus show that the key was dropped, not just that it had no
        // visible effect.
        QTest::newRow("digit") << "12" << true << int(Qt::Key_3) << none << "3";
        QTest::newRow("backspace") << "12" << false << int(Qt::Key_Backspace) << none << "1";
        QTest::newRow("delete") << "12" << true << int(Qt::Key_Delete) << none << "";
        QTest::newRow("letter") << "12" << true << int(Qt::Key_A) << none << "12";
        QTest::newRow("minus") << "12" << true << int(Qt::Key_Minus) << none << "12";
        QTest::newRow("comma") << "12" << true << int(Qt::Key_Comma) << none << "12";
        // Nothing is selected here: with a selection the digit would replace the text instead of
        // being one too many.
        QTest::newRow("fourth digit") << "123" << false << int(Qt::Key_4) << none << "123";
        // The clipboard holds "7": pasting would show it, cutting empty the
        // field.
        QTest::newRow("ctrl+v") << "12" << true << int(Qt::Key_V)
                                << Qt::KeyboardModifiers(Qt::ControlModifier) << "12";
        QTest::newRow("shift+insert") << "12" << true << int(Qt::Key_Insert)
                                      << Qt::KeyboardModifiers(Qt::ShiftModifier) << "12";
        QTest::newRow("ctrl+x") << "12" << true << int(Qt::Key_X)
                                << Qt::KeyboardModifiers(Qt::ControlModifier) << "12";
        // Copying never changes the field, so only the check that the clipboard still holds "7"
        // can show that this key was blocked.
        QTest::newRow("ctrl+c") << "12" << true << int(Qt::Key_C)
                                << Qt::KeyboardModifiers(Qt::ControlModifier) << "12";
    }
    void keyFilter() {
        QFETCH(QString, text);
        QFETCH(bool, selectAll);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);

        QGuiApplication::clipboard()->setText(QStringLiteral("7"));
        QVERIFY(FocusField(1));
        // setText() clears the selection and puts the cursor at the end, which is why Backspace
        // turns "12" into "1".
        Field(1)->setText(text);
        if (selectAll)
            Field(1)->selectAll();
        QTest::keyClick(Field(1), Qt::Key(key), modifiers);
        QTEST(Field(1)->text(), "expected");
        // None of these keys may move the focus; minus and comma in particular are not separators.
        QCOMPARE(QApplication::focusWidget(), Field(1));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("7"));
    }

    void leavingClamps_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        QTest::newRow("above 255") << "999"
                                   << "255";
        QTest::newRow("empty") << ""
                               << "0";
        QTest::newRow("leading zeros") << "007"
                                       << "7";
        QTest::newRow("in range") << "255"
                                  << "255";
        // Only a Text write puts a sign into a field; it is no byte.
        QTest::newRow("negative") << "-1"
                                  << "0";
        // Pasting through the context menu is the one way to other text.
        QTest::newRow("pasted, number first") << "12a"
                                              << "12";
        QTest::newRow("pasted, no number") << "ab"
                                           << "0";
    }
    void leavingClamps() {
        QFETCH(QString, text);
        // The focus has to be in the field before the text is set and the spies are created. This
        // way the spies count only what leaving the field does.
        QVERIFY(FocusField(1));
        Field(1)->setText(text);
        QSignalSpy changed(edit, &TIPEdit::Change);
        QSignalSpy exited(edit, &TIPEdit::Exit);
        QTest::keyClick(Field(1), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Field(2));
        QTEST(Field(1)->text(), "expected");
        // The clamp reports a change only when it really alters the text: "255" stays and gives
        // none, "007" becomes "7" and gives one.
        QCOMPARE(changed.count(), text == Field(1)->text() ? 0 : 1);
        // Going on to the next field stays inside the control, so it is no exit.
        QCOMPARE(exited.count(), 0);
    }

    void textWrite_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("address") << "192.168.0.1" << QStringList{"192", "168", "0", "1"};
        QTest::newRow("extra parts ignored") << "1.2.3.4.5" << QStringList{"1", "2", "3", "4"};
        QTest::newRow("blanks around") << " 10.0.0.1 " << QStringList{"10", "0", "0", "1"};
        QTest::newRow("control characters around") << "\t10.0.0.1\r\n"
                                                   << QStringList{"10", "0", "0", "1"};
        // Parts that are missing leave their fields alone, which the 9 from before the write makes
        // visible.
        QTest::newRow("two parts") << "10.1" << QStringList{"10", "1", "9", "9"};
        // An empty text still counts as one empty part, so the first field becomes 0 and the
        // others stay.
        QTest::newRow("empty") << "" << QStringList{"0", "9", "9", "9"};
        // An empty part between two dots is written as 0, unlike a missing part at the end.
        QTest::newRow("empty part") << "1..3" << QStringList{"1", "0", "3", "9"};
        QTest::newRow("modulo 256, sign kept")
            << "300.-1.256.-257" << QStringList{"44", "-1", "0", "-1"};
        // Longer than typing allows, shown whole.
        QTest::newRow("four characters") << "-200" << QStringList{"-200", "9", "9", "9"};
        // A part counts up to its first character that is no digit: "12a" is 12 and "7b" is 7,
        // while "x" has no digits and gives 0.
        QTest::newRow("leading digits") << "12a.x.7b" << QStringList{"12", "0", "7", "9"};
        QTest::newRow("beyond 64 bits")
            << "100000000000000000300" << QStringList{"44", "9", "9", "9"};
    }
    void textWrite() {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        // A known text in every field tells a field that was written from one that was left alone.
        SetFields({"9", "9", "9", "9"});
        QSignalSpy changed(edit, &TIPEdit::Change);
        edit->SetText(text);
        QCOMPARE(Fields(), expected);
        QCOMPARE(edit->Text(), expected.join(u'.'));
        // One change for each field written and none for the others: "1..3" changes three fields,
        // "10.1" two.
        QCOMPARE(changed.count(), int(4 - expected.count(QStringLiteral("9"))));
    }

    void numericReads_data() {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<uint>("hValue");
        QTest::addColumn<uint>("nValue");

        QTest::newRow("address") << QStringList{"192", "168", "1", "10"} << 0xC0A8010Au
                                 << 0x0A01A8C0u;
        QTest::newRow("all ones") << QStringList{"255", "255", "255", "255"} << 0xFFFFFFFFu
                                  << 0xFFFFFFFFu;
        // As they stand before the clamp: capped, empty, negative, zero-led.
        QTest::newRow("not yet clamped")
            << QStringList{"999", "", "-1", "07"} << 0xFF000007u << 0x070000FFu;
    }
    void numericReads() {
        QFETCH(QStringList, fields);
        // No field has the focus, so nothing clamps the texts before they are read, and the
        // numeric read must limit each byte by itself: "999" counts as FF, "" and "-1" as 00, "07"
        // as 07. Without this one field could spill into its neighbour's bits.
        SetFields(fields);
        QTEST(edit->HValue(), "hValue");
        QTEST(edit->NValue(), "nValue");
    }

    void numericWrites_data() {
        QTest::addColumn<bool>("network");
        QTest::addColumn<uint>("value");
        QTest::addColumn<QString>("text");

        QTest::newRow("host order") << false << 0xFFFF0000u << "255.255.0.0";
        // The lowest byte is the first field: C0 is 192, A8 is 168, then 00 and 01.
        QTest::newRow("network order") << true << 0x0100A8C0u << "192.168.0.1";
        QTest::newRow("host order, all bytes") << false << 0xC0A8010Au << "192.168.1.10";
        QTest::newRow("network order, all bytes") << true << 0x0A01A8C0u << "192.168.1.10";
        QTest::newRow("zero") << false << 0u << "0.0.0.0";
    }
    void numericWrites() {
        QFETCH(bool, network);
        QFETCH(uint, value);
        QFETCH(QString, text);
        QSignalSpy changed(edit, &TIPEdit::Change);
        if (network)
            edit->SetNValue(value);
        else
            edit->SetHValue(value);
        QCOMPARE(edit->Text(), text);
        // One change for each field that left its "0".
        QCOMPARE(changed.count(), int(4 - Fields().count(QStringLiteral("0"))));
    }

    void focusComesInAndGoesOut() {
        QSignalSpy entered(edit, &TIPEdit::Enter);
        QSignalSpy exited(edit, &TIPEdit::Exit);
        QSignalSpy clicked(edit, &TIPEdit::Click);
        // Set while the focus is still outside, so the zeros stay until the click below passes
        // through this field.
        Field(2)->setText(QStringLiteral("007"));

        // Clicking into the third field lands in the first; the third field
        // was left on the way and is clamped.
        QTest::mouseClick(Field(2), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), Field(0));
        QCOMPARE(Field(2)->text(), QStringLiteral("7"));
        QCOMPARE(entered.count(), 1);
        // The click is reported once although the focus ends up in another field than the one
        // clicked.
        QCOMPARE(clicked.count(), 1);

        // Moving between the fields reports neither.
        QTest::keyClick(Field(0), Qt::Key_Tab);
        QTest::keyClick(Field(1), Qt::Key_Period);
        // With the focus already inside, a click stays in the field it hits; only a click from
        // outside is sent to the first field.
        QTest::mouseClick(Field(3), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), Field(3));
        QCOMPARE(entered.count(), 1);
        QCOMPARE(exited.count(), 0);

        // Tab leaves the control from the last field, which a separator does not do.
        QTest::keyClick(Field(3), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), after);
        QCOMPARE(exited.count(), 1);

        // Coming back from behind lands in the first field, too.
        QTest::keyClick(after, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), Field(0));
        QCOMPARE(entered.count(), 2);
        QCOMPARE(exited.count(), 1);
    }

    void popupDoesNotLeaveTheField() {
        QVERIFY(FocusField(1));
        // A clamp would turn this into "7", so the zeros show whether the field was treated as
        // left while the menu was open.
        Field(1)->setText(QStringLiteral("007"));
        QSignalSpy entered(edit, &TIPEdit::Enter);
        QSignalSpy exited(edit, &TIPEdit::Exit);
        QMenu menu;
        menu.addAction(QStringLiteral("Paste"));
        menu.popup(Field(1)->mapToGlobal(QPoint(0, 0)));
        // The menu opens and closes through events, so these checks repeat until the state is
        // reached or the time runs out.
        QTRY_COMPARE(QApplication::activePopupWidget(), &menu);
        QCOMPARE(Field(1)->text(), QStringLiteral("007"));
        menu.close();
        QTRY_COMPARE(QApplication::focusWidget(), Field(1));
        QCOMPARE(Field(1)->text(), QStringLiteral("007"));
        QCOMPARE(entered.count(), 0);
        QCOMPARE(exited.count(), 0);
    }

    void separatorSwallowsNextClick() {
        QSignalSpy clicked(edit, &TIPEdit::Click);
        QVERIFY(FocusField(0));
        // A separator that moves the focus also marks the next field click to be ignored. The mark
        // is used up by that one click, so the second click on a field counts again.
        QTest::keyClick(Field(0), Qt::Key_Space);
        QCOMPARE(QApplication::focusWidget(), Field(1));
        // The first click on any field is swallowed; one on a dot is not and
        // leaves the swallowing for the next field click.
        QTest::mouseClick(Dot(1), Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QTest::mouseClick(Field(3), Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QTest::mouseClick(Field(3), Qt::LeftButton);
        QCOMPARE(clicked.count(), 2);
    }

    void clicksComeFromTheControl_data() {
        QTest::addColumn<QString>("part");
        QTest::newRow("field") << "ByteEdit1";
        QTest::newRow("dot") << "DotLabel0";
        QTest::newRow("panel") << "";
    }
    void clicksComeFromTheControl() {
        QFETCH(QString, part);
        // An empty name stands for the control itself, the panel behind the fields and dots.
        QWidget* target = part.isEmpty() ? edit : edit->findChild<QWidget*>(part);
        QVERIFY(target);
        // Room right of the last field, where only the panel is.
        edit->setFixedWidth(edit->width() + 20);
        // 5 pixels from the right edge lies within the 20 pixels just added, so the click meets
        // neither a field nor a dot.
        const QPoint point = part.isEmpty() ? QPoint(edit->width() - 5, edit->height() / 2)
                                            : target->rect().center();
        QSignalSpy clicked(edit, &TIPEdit::Click);
        QSignalSpy doubleClicked(edit, &TIPEdit::DblClick);

        QTest::mouseClick(target, Qt::LeftButton, {}, point);
        QCOMPARE(clicked.count(), 1);
        // Only the left button counts as a click.
        QTest::mouseClick(target, Qt::RightButton, {}, point);
        QCOMPARE(clicked.count(), 1);
        QTest::mouseDClick(target, Qt::LeftButton, {}, point);
        QCOMPARE(doubleClicked.count(), 1);

        edit->SetEnabled(false);
        QVERIFY(!edit->Enabled());
        QTest::mouseClick(target, Qt::LeftButton, {}, point);
        QTest::mouseDClick(target, Qt::LeftButton, {}, point);
        // Still one, so neither the double click before nor the clicks on the disabled control
        // were reported as a Click.
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(doubleClicked.count(), 1);

        edit->SetEnabled(true);
        QTest::mouseClick(target, Qt::LeftButton, {}, point);
        QCOMPARE(clicked.count(), 2);
    }

    void enabledCoversEveryPart() {
        Field(1)->setFocus();
        edit->SetEnabled(false);
        QVERIFY(!edit->isEnabled());
        for (int i = 0; i < 4; ++i) {
            // Every part is asked on its own, since a field or dot that stayed enabled would still
            // take clicks or look usable.
            QVERIFY(!Field(i)->isEnabled());
            QVERIFY(!Dot(i)->isEnabled());
        }
        QVERIFY(QApplication::focusWidget() != Field(1));
        edit->SetEnabled(true);
        QVERIFY(edit->Enabled());
        for (int i = 0; i < 4; ++i) {
            QVERIFY(Field(i)->isEnabled());
            QVERIFY(Dot(i)->isEnabled());
        }
    }

    void layout_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("too small") << 1;
        // -1 stands for the control's own size hint, which is known only once the control exists.
        QTest::newRow("natural") << -1;
        QTest::newRow("wide, with rest") << 403;
    }
    void layout() {
        QFETCH(int, width);
        // This control is a child of the window but not in its layout, which would otherwise set
        // the size itself. It needs its own show() because the window is already visible, and it
        // is deleted with the window.
        auto* loose = new TIPEdit(window.get());
        if (width < 0)
            width = loose->sizeHint().width();
        loose->show();
        // The height of 1, and in the first row the width too, lie below the minimum, so the
        // control must hold its own minimum size against the request.
        loose->resize(width, 1);
        const int threeDigits = Field(0)->fontMetrics().horizontalAdvance(QStringLiteral("000"));
        QVERIFY(loose->width() >= width);
        QVERIFY(loose->height() >= Field(0)->minimumSizeHint().height());
        const QRect first = loose->ByteEdits[0]->geometry();
        // Strictly wider than three digits, so that "255" has some room left for the frame around
        // it.
        QVERIFY(first.width() > threeDigits);
        QCOMPARE(first.topLeft(), QPoint(0, 0));
        QCOMPARE(first.height(), loose->height());
        for (int i = 0; i < 4; ++i) {
            const QRect field = loose->ByteEdits[i]->geometry();
            const QRect dot = loose->DotLabels[i]->geometry();
            QCOMPARE(field.size(), first.size());
            // QRect::right() is the last pixel inside, left + width - 1, so the neighbour starts
            // one further on. Equality means neither a gap nor an overlap.
            QCOMPARE(dot.left(), field.right() + 1);
            QCOMPARE(dot.top(), field.top());
            // There is no field after the last dot, so the index must stop at 3.
            if (i < 3)
                QCOMPARE(loose->ByteEdits[i + 1]->geometry().left(), dot.right() + 1);
        }
        // Only the three visible dots have to fit. The fourth is placed behind the last field as
        // well, but it is hidden and may lie outside.
        QVERIFY(loose->DotLabels[2]->geometry().right() < loose->width());
        QVERIFY(loose->ByteEdits[3]->geometry().right() < loose->width());
        // The rest of a width that four does not divide stays on the right.
        QVERIFY(loose->width() - loose->ByteEdits[3]->geometry().right() - 1 < 4 + first.width());
    }

    void biggerFontGrowsTheControl() {
        const QSize small = edit->minimumSize();
        QFont font = edit->font();
        font.setPointSize(font.pointSize() * 3);
        // The fields take over the font of the control, and its minimum size has to follow. No
        // events are processed before the checks, so this must happen within setFont() itself.
        edit->setFont(font);
        QVERIFY(edit->minimumSize().width() > small.width());
        QVERIFY(edit->minimumSize().height() > small.height());
        QVERIFY(Field(0)->width() >=
                Field(0)->fontMetrics().horizontalAdvance(QStringLiteral("000")));
    }

    void destroyedWithTheFocusInside() {
        // A QPointer turns null when its object is deleted, so it shows that the field went with
        // the control without touching freed memory.
        QPointer<TIPByteEdit> field = Field(2);
        QVERIFY(FocusField(2));
        delete edit;
        // Keeps the member from pointing to the deleted control until cleanup() runs.
        edit = nullptr;
        QVERIFY(!field);
        // The window goes on working.
        after->setFocus();
        // Typing elsewhere shows that no focus handling still refers to the deleted fields.
        QTest::keyClicks(after, QStringLiteral("1"));
        QCOMPARE(after->text(), QStringLiteral("1"));
    }
};

// Starts a full QApplication, which the widgets, the focus and the clipboard need.
QTEST_MAIN(TestIPEdit)
#include "test_ip_edit.moc"
