#include "ZarTest.h"

#include "scripting/QConsole.h"
#include "scripting/TclConsoleWidget.h"
#include "scripting/chMain.h"

#include "common/ZarMsgBox.h"

#include <QDir>
#include <QFile>

namespace {

QString WriteScript(const QString& name, const QByteArray& content)
{
    const QString folder = ZarTest::ScratchDir() + QStringLiteral("/tcl");
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(content);
    return path;
}

}  // namespace

class TclConsoleTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startsWithWelcomeAndPrompt()
    {
        TclConsoleWidget page;
        const QString text = page.Console()->toPlainText();
        QVERIFY(text.startsWith(QStringLiteral("Welcome to ")));
        QVERIFY(text.contains(QStringLiteral(" Tcl console v2.5.2")));
        QVERIFY(text.endsWith(QStringLiteral("tcl> ")));
        QVERIFY(page.Console()->History().isEmpty());
    }

    void sourcesAPathAsOneLiteralWord_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("brackets and dollar") << QStringLiteral("a [exit] $env(HOME).tcl");
        QTest::newRow("unbalanced braces and quotes") << QStringLiteral("b }{ \"q\" ;x.tcl");
        QTest::newRow("backslash") << QStringLiteral("c\\[d\\].tcl");
        QTest::newRow("line break") << QStringLiteral("d\nputs hi.tcl");
    }

    void sourcesAPathAsOneLiteralWord()
    {
        QFETCH(QString, name);
        const QString path = WriteScript(name, "set ::sourced 1\nputs \"sourced ok\"\n");
        QVERIFY(!path.isEmpty());
        TclConsoleWidget page;
        QVERIFY(page.SourceFile(path, true, true));
        const QString text = page.Console()->toPlainText();
        QVERIFY(text.contains(QStringLiteral("tcl> source ")));
        QVERIFY(text.contains(QStringLiteral("sourced ok")));
        QVERIFY(text.endsWith(QStringLiteral("tcl> ")));
        QString result;
        QVERIFY(page.Console()->ExecuteCommand(QStringLiteral("set ::sourced"), false, false, &result));
        QCOMPARE(result, QStringLiteral("1"));
    }

    void missingFileShowsTheError()
    {
        TclConsoleWidget page;
        QVERIFY(!page.SourceFile(ZarTest::ScratchDir() + QStringLiteral("/none [x].tcl"), true, true));
        QVERIFY(page.Console()->toPlainText().contains(QStringLiteral("couldn't read file")));
    }

    void scriptCommandsReachTheRootOnTheGuiThread()
    {
        chMain root(nullptr, nullptr);
        TclConsoleWidget page;
        page.SetCommandHandler(&root);
        ZarMsgBox::setGuiEnabled(true);

        QString result;
        QVERIFY(page.Console()->ExecuteCommand(QStringLiteral("get_property show_dialogs"), false, false, &result));
        QCOMPARE(result, QStringLiteral("true"));
        QVERIFY(page.Console()->ExecuteCommand(QStringLiteral("set_property show_dialogs off"), false, false, &result));
        QCOMPARE(result, QStringLiteral("false"));
        QVERIFY(!ZarMsgBox::guiEnabled());
        ZarMsgBox::setGuiEnabled(true);

        QVERIFY(!page.Console()->ExecuteCommand(QStringLiteral("execute no.such.context"), false, false, &result));
        QCOMPARE(result, QStringLiteral("Unknown context \"no.such.context\""));
        QVERIFY(!page.Console()->ExecuteCommand(QStringLiteral("get_property a b"), false, false, &result));
        QCOMPARE(result, QStringLiteral("Usage: get_property property_name\n"));

        // The history command lists what the console recorded.
        QVERIFY(page.Console()->ExecuteCommand(QStringLiteral("history"), false, false, &result));
        QVERIFY(result.startsWith(QStringLiteral("1\tget_property show_dialogs\n")));
    }
};

ZAR_TEST(TclConsoleTest)
#include "tst_tclconsole.moc"
