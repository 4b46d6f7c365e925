// Where a program's windows go when it starts: with a display given, there;
// without one, a start that shows no window runs offscreen and one that
// shows a window says why on the error output and ends.
#include "ZarTest.h"

#include "common/ProgramStart.h"

class ProgramStartTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void display_data()
    {
        QTest::addColumn<bool>("showsWindow");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<int>("choice");
        const int asGiven = int(ProgramDisplay::AsGiven);
        const int offscreen = int(ProgramDisplay::Offscreen);
        const int missing = int(ProgramDisplay::Missing);
        QTest::newRow("X display, window") << true << QStringList{"DISPLAY=:0"} << asGiven;
        QTest::newRow("X display, no window") << false << QStringList{"DISPLAY=:0"} << asGiven;
        QTest::newRow("Wayland display") << true << QStringList{"WAYLAND_DISPLAY=wayland-0"} << asGiven;
        QTest::newRow("platform chosen, window") << true << QStringList{"QT_QPA_PLATFORM=offscreen"} << asGiven;
        QTest::newRow("platform chosen, no window") << false << QStringList{"QT_QPA_PLATFORM=xcb"} << asGiven;
        QTest::newRow("nothing, no window: offscreen") << false << QStringList{} << offscreen;
        QTest::newRow("nothing, window: cannot") << true << QStringList{} << missing;
        QTest::newRow("empty variables count as none")
            << true << QStringList{"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="} << missing;
        QTest::newRow("other variables count as none") << false << QStringList{"TERM=xterm"} << offscreen;
    }
    void display()
    {
        QFETCH(bool, showsWindow);
        QFETCH(QStringList, environment);
        QFETCH(int, choice);
        QProcessEnvironment env;
        for (const QString& entry : environment)
            env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        QCOMPARE(int(ChooseProgramDisplay(showsWindow, env)), choice);
    }

    // Offscreen selects the platform; a missing display ends the start.
    void setUp()
    {
        const QByteArray saved = qgetenv("QT_QPA_PLATFORM");
        qunsetenv("QT_QPA_PLATFORM");
        QVERIFY(SetUpProgramDisplay(ProgramDisplay::AsGiven, QStringLiteral("P"), QStringLiteral("hint")));
        QVERIFY(qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"));
        QVERIFY(SetUpProgramDisplay(ProgramDisplay::Offscreen, QStringLiteral("P"), QStringLiteral("hint")));
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray("offscreen"));
        QVERIFY(!SetUpProgramDisplay(ProgramDisplay::Missing, QStringLiteral("P"), QStringLiteral("hint")));
        qputenv("QT_QPA_PLATFORM", saved);
    }
};

ZAR_TEST(ProgramStartTest)
#include "tst_programstart.moc"
