#include "ZarTest.h"

#include "common/ScriptCmd.h"

#include "common/AppKeys.h"
#include "common/AppState.h"

namespace {

// A context with one property and one command, recording what reached it.
class RecordingContext : public ScriptCmdContext
{
public:
    RecordingContext(const QString& name, ScriptCmdTable::OtherVerbs otherVerbs, bool needsProject = false)
        : ScriptCmdContext(name, otherVerbs), needsProject(needsProject)
    {
        table.Property(
                 QStringLiteral("width"), [this](ScriptCmd&, ScriptCmdReply& r) { r.setResult(QString::number(width)); },
                 [this](ScriptCmd& c, ScriptCmdReply& r) {
                     width = c.args().toInt();
                     r.setResult(c.args());
                 })
            .Command(QStringLiteral("run"), [this](ScriptCmd& c, ScriptCmdReply& r) {
                r.setResult(Name() + QStringLiteral(" ran ") + c.args());
            });
    }
    bool Ready(ScriptCmd& cmd, ScriptCmdReply& reply) override
    {
        return !needsProject || RequireProject(cmd, reply);
    }
    int width = 0;
    bool needsProject;
};

ScriptCmdReply Run(ScriptCmdHandler& root, const QString& verb, const QString& path, const QString& args = QString(),
                   qint32* cursorAfter = nullptr, bool* handled = nullptr)
{
    ScriptCmd cmd(verb, path, args);
    ScriptCmdReply reply;
    root.Handle(cmd, reply);
    if (cursorAfter)
        *cursorAfter = cmd.Cursor();
    if (handled)
        *handled = cmd.handled();
    return reply;
}

}  // namespace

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
        QTest::newRow("glued before a quote") << QStringLiteral("ab\"c d\" e") << QStringList{"ab", "c d", "e"}
                                              << false;
        QTest::newRow("tab is no separator") << QStringLiteral("a\tb c") << QStringList{"a\tb", "c"} << false;
        QTest::newRow("odd quotes") << QStringLiteral("a \"b") << QStringList{} << true;
        QTest::newRow("empty") << QString() << QStringList{} << false;
    }

    void splitArguments()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QFETCH(bool, fails);
        // Arguments are appended behind what the list holds.
        QStringList args{QStringLiteral("kept")};
        const ZarRes res = ScriptCmdHandler::SplitArguments(text, args);
        QCOMPARE(res.HasError(), fails);
        QCOMPARE(args, QStringList{QStringLiteral("kept")} + expected);
        if (fails) {
            QCOMPARE(res.Count(), 1);
            QCOMPARE(res.Entry(0).code, 0x80029801u);
            QCOMPARE(res.Entry(0).text, QStringLiteral("Invalid number of quotes.\nThe quotes should go by pair."));
            QCOMPARE(res.Entry(0).severity, 4);
            QVERIFY(!res.Entry(0).shown);
            QVERIFY(!res.Entry(0).msgBox);
        }
    }

    // Contexts nested as a page's context and its children: a path reaches
    // the context it names, verbs without an action follow the context's
    // rule, and a context that does not take a command gives the cursor
    // back where it found it.
    void contextsWalkThePath_data()
    {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<qint32>("code");
        QTest::addColumn<QString>("text");  // result, or message on failure
        auto row = [](const char* name, const char* verb, const char* path, bool handled, qint32 code,
                      const char* text) {
            QTest::newRow(name) << QString::fromLatin1(verb) << QString::fromLatin1(path) << handled << code
                                << QString::fromLatin1(text);
        };
        row("property of the parent", "get_property", "page.width", true, 0, "3");
        row("command of a child", "execute", "page.second.run", true, 0, "second ran a b");
        row("first child tried first", "execute", "page.first.run", true, 0, "first ran a b");
        row("set on a child", "set_property", "page.second.width", true, 0, "a b");
        row("verb not listed, not supported", "execute", "page.width", true, -1,
            "Command 'execute' is not supported for context 'page.width'.");
        row("verb not listed, left to the root", "get_property", "page.first.run", false, 0, "");
        row("unknown child", "execute", "page.third.run", false, 0, "");
        row("path ends on the context", "execute", "page.second", false, 0, "");
        row("other context", "execute", "other.run", false, 0, "");
        row("case kept", "execute", "Page.run", false, 0, "");
        row("verb case kept", "Execute", "page.first.run", false, 0, "");
    }

    void contextsWalkThePath()
    {
        QFETCH(QString, verb);
        QFETCH(QString, path);
        QFETCH(bool, handled);
        QFETCH(qint32, code);
        QFETCH(QString, text);
        ScriptCmdHandler root;
        RecordingContext page(QStringLiteral("page"), ScriptCmdTable::OtherVerbs::NotSupported);
        RecordingContext first(QStringLiteral("first"), ScriptCmdTable::OtherVerbs::LeaveUnhandled);
        RecordingContext second(QStringLiteral("second"), ScriptCmdTable::OtherVerbs::LeaveUnhandled);
        page.width = 3;
        root.AddContext(&page);
        page.AddContext(&first);
        page.AddContext(&second);

        qint32 cursor = -1;
        bool wasHandled = false;
        const ScriptCmdReply reply = Run(root, verb, path, QStringLiteral("a b"), &cursor, &wasHandled);
        QCOMPARE(wasHandled, handled);
        QCOMPARE(reply.code(), code);
        QCOMPARE(code == 0 ? reply.result() : reply.message(), text);
        if (!handled) {
            QCOMPARE(cursor, 0);
            QCOMPARE(reply.result(), QString());
        }
    }

    // A path that ends on a context leaves the cursor on its name, so the
    // context is asked for a property named like itself.
    void pathEndingOnTheContextAsksItsTable()
    {
        struct Gain : ScriptCmdContext
        {
            Gain() : ScriptCmdContext(QStringLiteral("gain"))
            {
                table.Property(QStringLiteral("gain"),
                               [](ScriptCmd& c, ScriptCmdReply& r) { r.setResult(QString::number(c.Cursor())); });
            }
        } gain;
        ScriptCmdHandler root;
        root.AddContext(&gain);
        bool handled = false;
        const ScriptCmdReply reply =
            Run(root, QStringLiteral("get_property"), QStringLiteral("gain"), QString(), nullptr, &handled);
        QVERIFY(handled);
        QCOMPARE(reply.result(), QStringLiteral("0"));
        QCOMPARE(gain.Table().Names(), QStringList{QStringLiteral("gain")});
    }

    // Contexts that need a project answer every command with the same text
    // while none is loaded, and take commands once one is.
    void contextsThatNeedAProject()
    {
        ScriptCmdHandler root;
        RecordingContext core(QStringLiteral("core_insertion"), ScriptCmdTable::OtherVerbs::LeaveUnhandled, true);
        root.AddContext(&core);
        AppState::Instance()->setValue(AppKey::ProjectName, QString());
        bool handled = false;
        const ScriptCmdReply none =
            Run(root, QStringLiteral("execute"), QStringLiteral("core_insertion.anything"), QString(), nullptr, &handled);
        QVERIFY(handled);
        QCOMPARE(none.code(), -1);
        QCOMPARE(none.message(),
                 QStringLiteral("No project defined.\nPlease create a project with command:\n"
                                "   execute project.new <project_type> <project_name> <destination_folder>\n"
                                "or load a project with command:\n   execute project.open <project_file>\n"));

        AppState::Instance()->setValue(AppKey::ProjectName, QStringLiteral("demo"));
        const ScriptCmdReply ran = Run(root, QStringLiteral("execute"), QStringLiteral("core_insertion.run"));
        QCOMPARE(ran.result(), QStringLiteral("core_insertion ran "));
        AppState::Instance()->setValue(AppKey::ProjectName, QString());
    }
};

ZAR_TEST(ScriptCmdTest)
#include "tst_scriptcmd.moc"
