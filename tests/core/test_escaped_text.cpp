#include "core/escaped_text.h"

#include <QTest>

class TestEscapedText : public QObject {
    Q_OBJECT

private slots:
    void controlCharacters_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QStringLiteral("Bench 12") << QStringLiteral("Bench 12");
        QTest::newRow("clear screen") << QStringLiteral("\u001b[2J") << QStringLiteral("\\x1b[2J");
        QTest::newRow("line end and tab")
            << QStringLiteral("a\nb\tc\r") << QStringLiteral("a\\x0ab\\x09c\\x0d");
        QTest::newRow("DEL and C1")
            << QStringLiteral("\u007f\u0080\u009b") << QStringLiteral("\\x7f\\x80\\x9b");
        QTest::newRow("NUL") << QString(QChar(0)) << QStringLiteral("\\x00");
        // Letters beyond ASCII, a no-break space and a backslash stay.
        QTest::newRow("others stay") << QStringLiteral("Gr\u00fc\u00dfe\u00a0\\x1b \u20ac")
                                     << QStringLiteral("Gr\u00fc\u00dfe\u00a0\\x1b \u20ac");
    }
    void controlCharacters() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(EscapeControls(text), shown);
        // Escaping twice changes nothing.
        QCOMPARE(EscapeControls(shown), shown);
    }
};

QTEST_GUILESS_MAIN(TestEscapedText)
#include "test_escaped_text.moc"
