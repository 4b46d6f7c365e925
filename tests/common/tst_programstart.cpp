// Where a program's windows and per-user files go when it starts: a start
// that shows no window runs offscreen whatever display is named; one that
// shows a window needs a display that opens, else it says why on the error
// output and ends. Without HOME nothing lands at the file system's root.
#include "ZarTest.h"

#include "common/ProgramStart.h"

#include <QCommandLineParser>
#include <QFile>
#include <QTemporaryDir>

namespace {

QProcessEnvironment EnvironmentOf(const QStringList& entries)
{
    QProcessEnvironment env;
    for (const QString& entry : entries)
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    return env;
}

}  // namespace

class ProgramStartTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void display_data()
    {
        QTest::addColumn<bool>("showsWindow");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<int>("choice");
        // The display the probe was asked about, empty when none was.
        QTest::addColumn<QString>("asked");
        const int asGiven = int(ProgramDisplay::AsGiven);
        const int offscreen = int(ProgramDisplay::Offscreen);
        const int missing = int(ProgramDisplay::Missing);
        const int cannotOpen = int(ProgramDisplay::CannotOpen);
        // The probe answers for ":0" only.
        QTest::newRow("X display that opens, window") << true << QStringList{"DISPLAY=:0"} << asGiven << ":0";
        QTest::newRow("X display gone, window: cannot open")
            << true << QStringList{"DISPLAY=:71"} << cannotOpen << ":71";
        QTest::newRow("xcb named, display gone: cannot open")
            << true << QStringList{"QT_QPA_PLATFORM=xcb", "DISPLAY=:71"} << cannotOpen << ":71";
        QTest::newRow("xcb named without a display: missing")
            << true << QStringList{"QT_QPA_PLATFORM=xcb"} << missing << QString();
        // A start without a window never needs the display, nor asks it.
        QTest::newRow("X display gone, no window: offscreen")
            << false << QStringList{"DISPLAY=:71"} << offscreen << QString();
        QTest::newRow("X display, no window: offscreen") << false << QStringList{"DISPLAY=:0"} << offscreen << QString();
        QTest::newRow("xcb named, no window: offscreen")
            << false << QStringList{"QT_QPA_PLATFORM=xcb", "DISPLAY=:71"} << offscreen << QString();
        QTest::newRow("offscreen named, window") << true << QStringList{"QT_QPA_PLATFORM=offscreen", "DISPLAY=:71"}
                                                 << asGiven << QString();
        QTest::newRow("wayland named, window")
            << true << QStringList{"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=wayland-0"} << asGiven << QString();
        QTest::newRow("Wayland display alone") << true << QStringList{"WAYLAND_DISPLAY=wayland-0"} << asGiven
                                               << QString();
        QTest::newRow("nothing, no window: offscreen") << false << QStringList{} << offscreen << QString();
        QTest::newRow("nothing, window: missing") << true << QStringList{} << missing << QString();
        QTest::newRow("empty variables count as none")
            << true << QStringList{"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="} << missing << QString();
        QTest::newRow("other variables count as none") << false << QStringList{"TERM=xterm"} << offscreen << QString();
    }
    void display()
    {
        QFETCH(bool, showsWindow);
        QFETCH(QStringList, environment);
        QFETCH(int, choice);
        QFETCH(QString, asked);
        QStringList names;
        const DisplayProbe probe = [&](const QString& name) {
            names << name;
            return name == QLatin1String(":0");
        };
        QCOMPARE(int(ChooseProgramDisplay(showsWindow, EnvironmentOf(environment), probe)), choice);
        QCOMPARE(names, asked.isEmpty() ? QStringList() : QStringList{asked});
    }

    // The real probe: a display number where no server runs does not open.
    void goneDisplayDoesNotOpen() { QVERIFY(!XDisplayOpens(ZarTest::GoneDisplay())); }

    // Offscreen selects the platform for this process only: once the
    // application exists, the environment is as it was for the programs it
    // starts. A missing or unopened display ends the start.
    void setUp_data()
    {
        QTest::addColumn<bool>("platformSet");
        QTest::newRow("no platform named") << false;
        QTest::newRow("xcb named") << true;
    }
    void setUp()
    {
        QFETCH(bool, platformSet);
        const QByteArray saved = qgetenv("QT_QPA_PLATFORM");
        const bool wasSet = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
        if (platformSet)
            qputenv("QT_QPA_PLATFORM", "xcb");
        else
            qunsetenv("QT_QPA_PLATFORM");
        QVERIFY(SetUpProgramDisplay(ProgramDisplay::AsGiven, QStringLiteral("P"), QStringLiteral("hint")));
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray(platformSet ? "xcb" : ""));
        QVERIFY(SetUpProgramDisplay(ProgramDisplay::Offscreen, QStringLiteral("P"), QStringLiteral("hint")));
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray("offscreen"));
        ProgramApplicationCreated();
        QCOMPARE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM"), platformSet);
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray(platformSet ? "xcb" : ""));
        QVERIFY(!SetUpProgramDisplay(ProgramDisplay::Missing, QStringLiteral("P"), QStringLiteral("hint")));
        QVERIFY(!SetUpProgramDisplay(ProgramDisplay::CannotOpen, QStringLiteral("P"), QStringLiteral("hint")));
        if (wasSet)
            qputenv("QT_QPA_PLATFORM", saved);
        else
            qunsetenv("QT_QPA_PLATFORM");
    }

    // Without HOME, every XDG folder variable that is not set needs a
    // folder of the run's own; with HOME, none does.
    void homeFallbacks_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QStringList>("fallbacks");
        const QStringList all{"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"};
        QTest::newRow("HOME set") << QStringList{"HOME=/home/u"} << QStringList();
        QTest::newRow("HOME set, no XDG variables") << QStringList{"HOME=/home/u", "XDG_CONFIG_HOME="} << QStringList();
        QTest::newRow("nothing") << QStringList{} << all;
        QTest::newRow("empty HOME counts as none") << QStringList{"HOME="} << all;
        QTest::newRow("no HOME, configuration folder named")
            << QStringList{"XDG_CONFIG_HOME=/srv/cfg"} << QStringList{"XDG_DATA_HOME", "XDG_CACHE_HOME"};
        QTest::newRow("no HOME, every folder named")
            << QStringList{"XDG_CONFIG_HOME=/a", "XDG_DATA_HOME=/b", "XDG_CACHE_HOME=/c"} << QStringList();
    }
    void homeFallbacks()
    {
        QFETCH(QStringList, environment);
        QFETCH(QStringList, fallbacks);
        QCOMPARE(ProgramHomeFallbacks(EnvironmentOf(environment)), fallbacks);
    }

    // A home that takes no new entries is named with the system's reason;
    // one that does (folders still to be created included) is not.
    void unwritableHome_data()
    {
        QTest::addColumn<QString>("home");
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("why");
        QTest::newRow("writable, nothing created yet") << "@/home" << QStringList{} << QString() << QString();
        QTest::newRow("below a file") << "@/file/home" << QStringList{} << "@/file/home/.config" << "Not a directory";
        QTest::newRow("settings below a file, data writable")
            << "@/home" << QStringList{"XDG_CONFIG_HOME=@/file/cfg"} << "@/file/cfg" << "Not a directory";
        QTest::newRow("data below a file")
            << "@/home" << QStringList{"XDG_DATA_HOME=@/file/data"} << "@/file/data" << "Not a directory";
        QTest::newRow("no HOME: nothing to name") << QString() << QStringList{} << QString() << QString();
    }
    void unwritableHome()
    {
        QFETCH(QString, home);
        QFETCH(QStringList, variables);
        QFETCH(QString, named);
        QFETCH(QString, why);
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const auto place = [&](QString text) { return text.replace(QLatin1Char('@'), folder.path()); };
        QStringList entries;
        if (!home.isEmpty())
            entries << QStringLiteral("HOME=") + place(home);
        for (const QString& variable : variables)
            entries << place(variable);
        QString reason;
        QCOMPARE(UnwritableProgramHome(EnvironmentOf(entries), &reason), named.isEmpty() ? QString() : place(named));
        QCOMPARE(reason, why);
    }

    // Positional arguments mean nothing to any program: each is named.
    void ignoredArguments()
    {
        QCommandLineParser parser;
        parser.addOption({QStringLiteral("project"), QStringLiteral("p"), QStringLiteral("file")});
        QVERIFY(parser.parse({QStringLiteral("P"), QStringLiteral("--project"), QStringLiteral("a.ner"),
                              QStringLiteral("b.sdf")}));
        QCOMPARE(IgnoredArgumentNotices(QStringLiteral("P"), parser),
                 QStringList{QStringLiteral("P: argument 'b.sdf' is no option and is ignored (see --help).")});
    }
};

ZAR_TEST(ProgramStartTest)
#include "tst_programstart.moc"
