// The docking viewer program as a user drives it on a display (a private X
// server, driven with xdotool): a project of tabs with odd names, a tab
// floating in a window of its own and two tabs on one database, saved by
// the window, opened by the program and saved from its File menu, opened by
// a second run and saved again byte for byte; and File > Exit, which ends
// the program also while a tab floats, and while a tab still reads the
// layout of a long list.

#include "NerithFixture.h"
#include "VirtualDisplay.h"

#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>

#include <signal.h>

#include <functional>

using namespace NerithTest;

namespace {

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class NerithProgramTest : public QObject
{
    Q_OBJECT
    VirtualDisplay display;

    // The id of a shown window of that title; empty when there is none.
    QString ShownWindow(const QString& title) const
    {
        QString ids;
        display.Tool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                      QStringLiteral("^%1$").arg(QRegularExpression::escape(title))},
                     &ids);
        return ids.section(QLatin1Char('\n'), 0, 0);
    }
    QString WaitForWindow(const QString& title) const
    {
        QString id;
        ZarTest::WaitFor([&] { return !(id = ShownWindow(title)).isEmpty(); }, 30000);
        return id;
    }
    // Opens the File menu of the window with a click on its title in the
    // menu bar and picks the item: keys move the menu's own selection.
    bool FileMenu(const QString& window, const QStringList& keys) const
    {
        // Not --sync: a pointer already there (the menu's last click) would
        // wait for a motion that never comes.
        if (!display.Tool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("14"),
                           QStringLiteral("12")}))
            return false;
        QTest::qWait(200);
        if (!display.Tool({QStringLiteral("click"), QStringLiteral("1")}))
            return false;
        QTest::qWait(300);
        return display.Tool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100")} +
                            keys);
    }
    // Runs the program on the project, saves it from the File menu and
    // ends it with File > Exit; false (with why) when any of it did not
    // happen, the program included, which must end by itself.
    bool SaveInTheProgram(const QString& project, QString* why)
    {
        // The program's remembered project (the settings of this test's
        // home): Save Project writes there.
        NerithSettings::SetProjectFile(project);
        const QByteArray before = ReadBytes(project);
        QProcess nerith;
        nerith.setProcessEnvironment(display.Environment());
        nerith.setProcessChannelMode(QProcess::ForwardedChannels);
        nerith.start(ZarTest::BinaryDir() + QStringLiteral("/bin/Nerith"), {QStringLiteral("--project"), project});
        if (!nerith.waitForStarted(10000)) {
            *why = QStringLiteral("Nerith did not start");
            return false;
        }
        auto end = [&nerith] {
            if (nerith.state() != QProcess::NotRunning) {
                nerith.kill();
                nerith.waitForFinished(5000);
            }
        };
        const QString window = WaitForWindow(QStringLiteral("Nerith - %1").arg(project));
        // The floating tab's window, titled with the tab.
        const QString floating = WaitForWindow(QStringLiteral("b & c"));
        if (window.isEmpty() || floating.isEmpty()) {
            *why = QStringLiteral("no window, or no floating tab");
            end();
            return false;
        }
        // Two tabs show one database: the program says they share its
        // layout file.
        const QString box = WaitForWindow(QStringLiteral("Shared Layout"));
        if (box.isEmpty() || !display.Tool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), box}) ||
            !display.Tool({QStringLiteral("key"), QStringLiteral("Return")}) ||
            !ZarTest::WaitFor([&] { return ShownWindow(QStringLiteral("Shared Layout")).isEmpty(); }, 10000)) {
            *why = QStringLiteral("no box on the shared layout, or it stayed");
            end();
            return false;
        }
        // Without a window manager the floating window may lie over the
        // menu bar: it goes aside.
        display.Tool({QStringLiteral("windowmove"), QStringLiteral("--sync"), floating, QStringLiteral("600"),
                      QStringLiteral("500")});
        // Every viewer has read its database before the save.
        QTest::qWait(1000);
        QFile::remove(project);
        if (!FileMenu(window, {QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")}) ||
            !ZarTest::WaitFor([&] { return QFile::exists(project); }, 10000)) {
            *why = QStringLiteral("File > Save Project wrote nothing");
            QFile restore(project);
            if (restore.open(QIODevice::WriteOnly))
                restore.write(before);
            end();
            return false;
        }
        // Exit, the last item, with the floating tab still shown.
        if (!FileMenu(window, {QStringLiteral("Up"), QStringLiteral("Return")}) ||
            !ZarTest::WaitFor([&] { return nerith.state() == QProcess::NotRunning; }, 15000)) {
            *why = QStringLiteral("Nerith still runs after File > Exit");
            end();
            return false;
        }
        if (nerith.exitStatus() != QProcess::NormalExit || nerith.exitCode() != 0) {
            *why = QStringLiteral("Nerith ended with %1").arg(nerith.exitCode());
            return false;
        }
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!VirtualDisplay::ToolsInstalled())
            QSKIP("xdotool and Xvfb are needed to drive the program (scripts/install-deps.sh installs them)");
        QVERIFY(display.Start());
    }
    void cleanup() { NerithSettings::SetProjectFile(QString()); }

    // The window's size and place as xdotool reads them ("1000x700").
    QString WindowSize(const QString& window) const
    {
        QString text;
        display.Tool({QStringLiteral("getwindowgeometry"), window}, &text);
        const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("Geometry: (\\d+x\\d+)")).match(text);
        return match.hasMatch() ? match.captured(1) : text;
    }

    // The window opens at the size it was left at in the run before.
    void theWindowOpensAtTheSizeItWasLeft()
    {
        NerithSettings::SetWindowGeometry(QByteArray());
        auto run = [this](const std::function<bool(const QString&)>& step, QString* why) {
            QProcess nerith;
            nerith.setProcessEnvironment(display.Environment());
            nerith.setProcessChannelMode(QProcess::ForwardedChannels);
            nerith.start(ZarTest::BinaryDir() + QStringLiteral("/bin/Nerith"), QStringList());
            if (!nerith.waitForStarted(10000)) {
                *why = QStringLiteral("Nerith did not start");
                return false;
            }
            const QString window = WaitForWindow(QStringLiteral("Nerith"));
            const bool stepped = !window.isEmpty() && step(window);
            const bool exited = stepped && FileMenu(window, {QStringLiteral("Up"), QStringLiteral("Return")}) &&
                                nerith.waitForFinished(15000);
            if (!exited) {
                *why = window.isEmpty() ? QStringLiteral("no window") : QStringLiteral("did not end by File > Exit");
                nerith.kill();
                nerith.waitForFinished(5000);
            }
            return exited && nerith.exitCode() == 0;
        };
        QString why;
        QString first;
        QVERIFY2(run(
                     [&](const QString& window) {
                         display.Tool({QStringLiteral("windowsize"), QStringLiteral("--sync"), window,
                                       QStringLiteral("1000"), QStringLiteral("700")});
                         return ZarTest::WaitFor([&] { return (first = WindowSize(window)) == "1000x700"; }, 10000);
                     },
                     &why),
                 qPrintable(why + QStringLiteral(" ") + first));
        QString second;
        QVERIFY2(run(
                     [&](const QString& window) {
                         second = WindowSize(window);
                         return true;
                     },
                     &why),
                 qPrintable(why));
        NerithSettings::SetWindowGeometry(QByteArray());
        QCOMPARE(second, QStringLiteral("1000x700"));
    }

    void everyTabAndTheLayoutSurviveTwoRuns()
    {
        const QString folder = FreshFolder(QStringLiteral("program"));
        const QString first = MakeSdf(folder + QStringLiteral("/data/\u00e9t\u00e9 run.sdf"));
        const QString second = MakeSdf(folder + QStringLiteral("/b & c.sdf"));
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        const QString project = folder + QStringLiteral("/p.ner");
        NerithSettings::SetProjectFile(project);
        {
            Window w;
            QVERIFY(w.started);
            w.Config().LoadSdf(first);
            w.Config().LoadSdf(second);
            w.Config().LoadSdf(first);
            QVERIFY(WaitLoaded(*w.window, 3));
            AddButton(Tabs(*w.window).first()->dockAreaWidget())->click();
            TabNamed(*w.window, QStringLiteral("b & c"))->setFloating();
            QVERIFY(ZarTest::WaitFor([&] { return w.window->DockManager()->floatingWidgets().size() == 1; }));
            Action(*w.window, "actionSave_Project")->trigger();
            QVERIFY(QFile::exists(project));
        }
        const QByteArray fromWindow = ReadBytes(project);
        QVERIFY(fromWindow.contains("tabName=\"b &amp; c\" dataBase=\"b &amp; c.sdf\""));

        QString why;
        QVERIFY2(SaveInTheProgram(project, &why), qPrintable(why));
        const QByteArray firstRun = ReadBytes(project);
        // The same tabs (the layout bytes are the display's own).
        // The same tabs, but the empty one, which a project keeps and does
        // not open again; the layout bytes are the display's own.
        QByteArray tabs = fromWindow.left(fromWindow.indexOf("<DockState"));
        QVERIFY(tabs.contains("  <Syrinth tabName=\"Empty\" dataBase=\"\" id=\"4\"/>\n"));
        tabs.replace("  <Syrinth tabName=\"Empty\" dataBase=\"\" id=\"4\"/>\n", "");
        QCOMPARE(firstRun.left(firstRun.indexOf("<DockState")), tabs);
        QVERIFY2(SaveInTheProgram(project, &why), qPrintable(why));
        QCOMPARE(ReadBytes(project), firstRun);
    }

    // File > Exit while the tab still reads the layout of a long list: the
    // program ends by itself, with 0, and the layout stays as it was, byte
    // for byte.
    void exitDuringTheLayoutReadEndsTheProgramAndLeavesTheLayout()
    {
        const LongLayout big(FreshFolder(QStringLiteral("exitread")) + QStringLiteral("/big.sdf"));
        QVERIFY(big.made);
        QProcess nerith;
        nerith.setProcessEnvironment(display.Environment());
        nerith.setProcessChannelMode(QProcess::ForwardedChannels);
        nerith.start(ZarTest::BinaryDir() + QStringLiteral("/bin/Nerith"), {QStringLiteral("--project"), big.database});
        QVERIFY(nerith.waitForStarted(10000));
        const auto end = qScopeGuard([&nerith] {
            if (nerith.state() != QProcess::NotRunning) {
                ::kill(pid_t(nerith.processId()), SIGCONT);
                nerith.kill();
                nerith.waitForFinished(5000);
            }
        });
        const QString window = WaitForWindow(QStringLiteral("Nerith"));
        QVERIFY(!window.isEmpty());
        const pid_t pid = pid_t(nerith.processId());
        QVERIFY(ZarTest::WaitFor([&] { return ReadOffset(pid, big.cfg) > 0; }, 60000));
        // Held where the read stands while File > Exit is chosen: the program
        // takes the click and the keys as soon as it goes on, the read still
        // under way.
        QCOMPARE(::kill(pid, SIGSTOP), 0);
        const bool chosen = FileMenu(window, {QStringLiteral("Up"), QStringLiteral("Return")});
        QCOMPARE(::kill(pid, SIGCONT), 0);
        QVERIFY(chosen);
        QVERIFY2(ZarTest::WaitFor([&] { return nerith.state() == QProcess::NotRunning; }, 30000),
                 "Nerith still runs after File > Exit");
        QCOMPARE(nerith.exitStatus(), QProcess::NormalExit);
        QCOMPARE(nerith.exitCode(), 0);
        QVERIFY(big.Untouched());
    }
};

ZAR_TEST(NerithProgramTest)
#include "tst_nerithprogram.moc"
