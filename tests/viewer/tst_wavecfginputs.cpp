// The wave configuration file beside a database when it is not what it
// seems, as the viewer meets it: a viewer window in a process of its own
// (viewer_layoutchild) opens the database. Something that cannot be read in
// the file's place (a device, a pipe, a folder, a file the user may not
// read) is refused within seconds with its reason and stays as it is, also
// when the user then edits the layout; a file that was read and does not
// fit is set aside once as "<name>.cfg.bad" with its reason; an element the
// format does not know is skipped whole at each level, and the rest read; a
// file the plain reader hands to the XML reader midway opens as it is.
#include "ZarTest.h"

#include "ScratchFiles.h"
#include "WavesCfgFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct ViewerRun
{
    bool ended = false;
    bool opened = false;
    qint64 ms = 0;
    QStringList layout;
    QStringList logged;
};

// The viewer on the database in a process of its own; with asOther, as a
// user without root's rights (a user namespace), whom file permissions
// bound. With edit, a row is renamed and the layout stored afterwards.
ViewerRun RunViewer(const QString& database, const QString& settings, bool edit = false, bool asOther = false)
{
    ViewerRun run;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString program = ZarTest::BinaryDir() + QStringLiteral("/tests/viewer_layoutchild");
    QStringList arguments{database, settings};
    if (edit)
        arguments << QStringLiteral("edit");
    QElapsedTimer timer;
    timer.start();
    if (asOther)
        child.start(QStringLiteral("unshare"), QStringList{QStringLiteral("--user"), program} + arguments);
    else
        child.start(program, arguments);
    run.ended = child.waitForStarted(10000) && child.waitForFinished(30000);
    run.ms = timer.elapsed();
    if (!run.ended) {
        child.kill();
        child.waitForFinished(5000);
        return run;
    }
    for (const QString& line : QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("LAYOUT ")))
            run.layout << line.mid(7);
        else if (line.startsWith(QLatin1String("LOG ")))
            run.logged << line.mid(4);
        else if (line == QLatin1String("OPENED 1"))
            run.opened = true;
    }
    return run;
}

// A database of the bus fixture in a folder of its own that another user
// may enter and read (the scratch folder is this user's alone).
struct OpenFolder
{
    OpenFolder() : dir(QDir::tempPath() + QStringLiteral("/zarwavecfg-XXXXXX"))
    {
        const QFile::Permissions everyone = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther |
                                            QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther |
                                            QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
        QFile::setPermissions(dir.path(), everyone);
        database = dir.path() + QStringLiteral("/run.sdf");
        cfg = dir.path() + QStringLiteral("/run.cfg");
        settings = FreshPath(QStringLiteral("wavecfginputs%1.ini"));
        const QString made = NewSdf();
        ok = dir.isValid() && !made.isEmpty() && QFile::copy(made, database);
        QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther |
                                            QFile::ReadUser | QFile::WriteUser);
    }
    QStringList Entries() const { return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot); }

    QTemporaryDir dir;
    QString database;
    QString cfg;
    QString settings;
    bool ok = false;
};

// The layout the viewer shows of the fixture without any configuration.
QStringList DefaultLayout()
{
    static QStringList layout;
    if (layout.isEmpty()) {
        OpenFolder folder;
        layout = RunViewer(folder.database, folder.settings).layout;
    }
    return layout;
}

using Make = std::function<bool(const QString& cfgPath)>;

// A layout of every kind of element the format has, of the fixture's
// signals; marker, where given, is put in the place it names.
QByteArray RichLayout(const QByteArray& where = QByteArray(), const QByteArray& unknown = QByteArray())
{
    auto at = [&](const char* place) { return where == place ? unknown : QByteArray(); };
    return "<!DOCTYPE SdbCfg>\n<Root>\n" + at("root, first") + " <Global ShortSignalNames=\"1\" ViewerUnit=\"us\">" +
           at("in Global") + "</Global>\n <SdfActionList>" + at("in the action list") +
           "<SdfAction Type=\"SwapBus\" SrcId=\"5\" DstId=\"5\">" + at("in an action") +
           "</SdfAction></SdfActionList>\n"
           " <Wave Name=\"data\" SignalId=\"1\" Width=\"8\" Radix=\"3\">\n  <Analog Radix=\"3\" RangeAutomatic=\"0\" "
           "RangeMaximum=\"200\">" +
           at("in Analog") + "</Analog>\n" + at("in a wave") + " </Wave>\n" + at("root, between rows") +
           " <Group Expanded=\"1\" Name=\"G\">\n  <Wave Name=\"alpha\" SdfName=\"a\" SignalId=\"2\"/>\n" +
           at("in a group") + "  <Separator Name=\"sep\">" + at("in a separator") +
           "</Separator>\n </Group>\n <Wave Name=\"c\" SignalId=\"4\"/>\n <Wave Name=\"nib\" SignalId=\"5\" Width=\"4\"/>\n"
           " <HiddenWaves>\n" +
           at("among the hidden waves") + "  <Wave Name=\"b\" SignalId=\"3\">" + at("in a hidden wave") +
           "</Wave>\n </HiddenWaves>\n" + at("root, last") + "</Root>\n";
}

}  // namespace

Q_DECLARE_METATYPE(Make)

class WavesCfgInputsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(!DefaultLayout().isEmpty()); }

    // Refused within seconds, with the reason, left as it is, and not
    // written over when the user edits the layout.
    void aLayoutThatCannotBeReadStaysAsItIs_data()
    {
        QTest::addColumn<Make>("make");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("asOther");
        // A link is neither read nor written through, whatever it leads to.
        QTest::newRow("a link to /dev/zero")
            << Make([](const QString& path) { return QFile::link(QStringLiteral("/dev/zero"), path); })
            << "It is a link, not a regular file." << false;
        QTest::newRow("a link that leads nowhere (yet)")
            << Make([](const QString& path) { return QFile::link(path + QStringLiteral(".nowhere"), path); })
            << "It is a link, not a regular file." << false;
        QTest::newRow("a pipe") << Make([](const QString& path) {
            return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
        }) << "It is a pipe, not a regular file." << false;
        QTest::newRow("a link to a pipe") << Make([](const QString& path) {
            const QString pipe = path + QStringLiteral(".pipe");
            return ::mkfifo(QFile::encodeName(pipe).constData(), 0644) == 0 && QFile::link(pipe, path);
        }) << "It is a link, not a regular file." << false;
        QTest::newRow("a folder") << Make([](const QString& path) { return QDir().mkdir(path); })
                                  << "It is a folder, not a regular file." << false;
        QTest::newRow("a file the user may not read") << Make([](const QString& path) {
            return WriteFile(path, RichLayout()) && QFile::setPermissions(path, QFile::Permissions());
        }) << "Permission denied." << true;
    }
    void aLayoutThatCannotBeReadStaysAsItIs()
    {
        QFETCH(Make, make);
        QFETCH(QString, reason);
        QFETCH(bool, asOther);
        if (asOther && ::geteuid() == 0) {
            QProcess probe;
            probe.start(QStringLiteral("unshare"), {QStringLiteral("--user"), QStringLiteral("true")});
            if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
                QSKIP("File permissions do not bound root, and no user namespace can be made here.");
        }
        OpenFolder folder;
        QVERIFY(folder.ok);
        QVERIFY(make(folder.cfg));
        const QStringList entries = folder.Entries();
        struct stat before;
        QCOMPARE(::lstat(QFile::encodeName(folder.cfg).constData(), &before), 0);
        const QByteArray bytes = QFileInfo(folder.cfg).isFile() ? ReadFile(folder.cfg) : QByteArray();

        const ViewerRun run = RunViewer(folder.database, folder.settings, true, asOther);
        QVERIFY2(run.ended, "the viewer did not end");
        QVERIFY2(run.ms < 10000, qPrintable(QString::number(run.ms)));
        QVERIFY(run.opened);
        QCOMPARE(run.layout, DefaultLayout());
        QCOMPARE(run.logged.size(), 1);
        QVERIFY2(run.logged.first().startsWith(QStringLiteral("The saved wave layout could not be read: Could not "
                                                              "open file '%1': %2")
                                                   .arg(folder.cfg, reason)),
                 qPrintable(run.logged.first()));
        QVERIFY(run.logged.first().endsWith(QLatin1String("It is left as it is, and changes to the layout are not saved.")));
        // Still there as it was: nothing set aside, written over or left
        // beside it.
        struct stat after;
        QCOMPARE(::lstat(QFile::encodeName(folder.cfg).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        if (!bytes.isEmpty()) {
            QFile::setPermissions(folder.cfg, QFile::ReadOwner | QFile::WriteOwner);
            QCOMPARE(ReadFile(folder.cfg), bytes);
        }
        QCOMPARE(folder.Entries(), entries);
    }

    // Set aside once, with the reason; the next open finds no file, and an
    // earlier one set aside is kept.
    void aLayoutThatDoesNotFitIsSetAside_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");  // %1: the file
        QTest::newRow("an empty file") << QByteArray() << "File '%1' is empty.";
        QTest::newRow("no XML") << QByteArray("\x7f" "ELF binary")
                                << "No document type section found in file '%1' is empty.";
        QTest::newRow("the layout of another database")
            << CfgDocument(" <Wave Name=\"x\" SignalId=\"2\"/>\n") << "The names of wave with Id 2 do not match ('a' vs 'x').";
        QTest::newRow("30,000 levels deep")
            << ReadFile(ZarTest::SourceDir() + QStringLiteral("/tests/viewer/data/fuzz-wavescfg/deep-nesting.cfg"))
            << "File '%1' nests elements more than 64 levels deep";
        QTest::newRow("an entity expanding a billion times")
            << QByteArray("<!DOCTYPE SdbCfg [\n <!ENTITY a \"aaaaaaaaaa\">\n <!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
                          " <!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n <!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n"
                          " <!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n <!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">\n"
                          " <!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">\n <!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">\n"
                          " <!ENTITY i \"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\">\n]>\n<Root>\n <Wave Name=\"&i;\" SignalId=\"2\"/>\n</Root>\n")
            << "File '%1' is not well-formed";
        QTest::newRow("an external entity")
            << QByteArray("<!DOCTYPE SdbCfg [\n <!ENTITY x SYSTEM \"file:///etc/passwd\">\n]>\n<Root>\n"
                          " <Wave Name=\"&x;\" SignalId=\"2\"/>\n</Root>\n")
            << "File '%1' is not well-formed";
    }
    void aLayoutThatDoesNotFitIsSetAside()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        OpenFolder folder;
        QVERIFY(folder.ok);
        QVERIFY(WriteFile(folder.cfg, bytes));
        const QString aside = folder.cfg + QStringLiteral(".bad");
        QVERIFY(WriteFile(aside, "an earlier layout set aside"));

        ViewerRun run = RunViewer(folder.database, folder.settings);
        QVERIFY(run.ended && run.opened);
        QVERIFY2(run.ms < 10000, qPrintable(QString::number(run.ms)));
        QCOMPARE(run.layout, DefaultLayout());
        QCOMPARE(run.logged.size(), 1);
        const QString second = folder.cfg + QStringLiteral(".bad.2");
        QVERIFY2(run.logged.first().startsWith(QStringLiteral("The saved wave layout could not be used: ") +
                                               reason.arg(folder.cfg)),
                 qPrintable(run.logged.first()));
        QVERIFY2(run.logged.first().endsWith(QStringLiteral(" It was set aside as %1.").arg(second)),
                 qPrintable(run.logged.first()));
        QVERIFY(!QFile::exists(folder.cfg));
        QCOMPARE(ReadFile(second), bytes);
        QCOMPARE(ReadFile(aside), QByteArray("an earlier layout set aside"));

        // Once: the next open finds no file and tells nothing.
        run = RunViewer(folder.database, folder.settings);
        QVERIFY(run.ended && run.opened);
        QCOMPARE(run.layout, DefaultLayout());
        QCOMPARE(run.logged, QStringList());
        QVERIFY(!QFile::exists(folder.cfg + QStringLiteral(".bad.3")));
    }

    // An element the format does not know, at each level: skipped whole
    // (the wave inside it is no row), and the rest of the file read on.
    void anUnknownElementIsSkippedWholeAtEachLevel_data()
    {
        QTest::addColumn<QByteArray>("where");
        for (const char* where : {"root, first", "in Global", "in the action list", "in an action", "in a wave",
                                  "in Analog", "root, between rows", "in a group", "in a separator",
                                  "among the hidden waves", "in a hidden wave", "root, last"})
            QTest::newRow(where) << QByteArray(where);
    }
    void anUnknownElementIsSkippedWholeAtEachLevel()
    {
        QFETCH(QByteArray, where);
        OpensAsTheRichLayout(where,
                             "<Note Text=\"kept for later\"><Wave Name=\"ghost\" SignalId=\"1\"/><Note/></Note>");
    }

    // What the plain reader of the file does not take (a comment, text, a
    // processing instruction) it hands to the XML reader, which reads the
    // file again from its start: the rows read so far are dropped, the
    // layout is the file's, once.
    void aLayoutHandedOverMidwayOpensAsItIs_data()
    {
        QTest::addColumn<QByteArray>("where");
        QTest::addColumn<QByteArray>("what");
        QTest::newRow("a comment at the end") << QByteArray("root, last") << QByteArray("<!-- kept for later -->");
        QTest::newRow("a comment first") << QByteArray("root, first") << QByteArray("<!-- kept for later -->");
        QTest::newRow("text in a group") << QByteArray("in a group") << QByteArray("some text");
        QTest::newRow("a processing instruction among the hidden waves")
            << QByteArray("among the hidden waves") << QByteArray("<?note kept for later?>");
    }
    void aLayoutHandedOverMidwayOpensAsItIs()
    {
        QFETCH(QByteArray, where);
        QFETCH(QByteArray, what);
        OpensAsTheRichLayout(where, what);
    }

private:
    // The rich layout with what put in at where opens as the rich layout
    // alone does, tells nothing, and is read, not rewritten.
    static void OpensAsTheRichLayout(const QByteArray& where, const QByteArray& what)
    {
        OpenFolder plain;
        QVERIFY(plain.ok);
        QVERIFY(WriteFile(plain.cfg, RichLayout()));
        const ViewerRun expected = RunViewer(plain.database, plain.settings);
        QVERIFY(expected.opened);
        QVERIFY(expected.layout != DefaultLayout());
        QCOMPARE(expected.logged, QStringList());

        OpenFolder folder;
        QVERIFY(folder.ok);
        const QByteArray bytes = RichLayout(where, what);
        QVERIFY(bytes.contains(what));
        QVERIFY(WriteFile(folder.cfg, bytes));
        const ViewerRun run = RunViewer(folder.database, folder.settings);
        QVERIFY(run.opened);
        QCOMPARE(run.layout, expected.layout);
        QCOMPARE(run.logged, QStringList());
        // Read, not rewritten.
        QCOMPARE(ReadFile(folder.cfg), bytes);
    }
};

ZAR_TEST(WavesCfgInputsTest)
#include "tst_wavecfginputs.moc"
