#include "ZarTest.h"

#include "common/ScriptCmd.h"

class ScriptCmdTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cursorNeverPassesTheLastSegment()
    {
        ScriptCmd cmd(QStringLiteral("execute"), QStringLiteral("project.open"), QString());
        QCOMPARE(cmd.Advance(1), 0);
        QCOMPARE(cmd.CurrentContext(), QStringLiteral("open"));
        QCOMPARE(cmd.Advance(1), -1);
        QCOMPARE(cmd.CurrentContext(), QStringLiteral("open"));
        QCOMPARE(cmd.Back(1), 0);
        QCOMPARE(cmd.CurrentContext(), QStringLiteral("project"));
        QCOMPARE(cmd.Back(1), -1);

        ScriptCmd empty(QStringLiteral("execute"), QString(), QString());
        QCOMPARE(empty.Path(), QStringList{QString()});
        QCOMPARE(empty.Advance(1), -1);

        ScriptCmd deep(QStringLiteral("get_property"), QStringLiteral("design_debugging.capture_unit.capture_control"),
                       QString());
        deep.Advance(1);
        QCOMPARE(deep.RemainingPath(), QStringLiteral("capture_unit.capture_control"));
        deep.SetPath(QStringLiteral("a.b"));
        QCOMPARE(deep.Cursor(), 1);
        QCOMPARE(ScriptCmd(QString(), QStringLiteral("a..b."), QString()).Path(),
                 (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b"), QString()}));
    }

    void splitArguments_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("fails");
        QTest::newRow("two spaces") << QStringLiteral("a  b") << QStringList{"a", "b"} << false;
        QTest::newRow("quoted") << QStringLiteral("\"a b\" c") << QStringList{"a b", "c"} << false;
        QTest::newRow("empty quotes") << QStringLiteral("\"\"") << QStringList{""} << false;
        QTest::newRow("glued") << QStringLiteral("\"x\"y") << QStringList{"x", "y"} << false;
        QTest::newRow("odd quotes") << QStringLiteral("a \"b") << QStringList{} << true;
        QTest::newRow("empty") << QString() << QStringList{} << false;
    }

    void splitArguments()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QFETCH(bool, fails);
        QStringList args;
        const ZarRes res = ScriptCmdHandler::SplitArguments(text, args);
        QCOMPARE(res.HasCode(0x80029801u), fails);
        QCOMPARE(args, expected);
    }
};

ZAR_TEST(ScriptCmdTest)
#include "tst_scriptcmd.moc"
