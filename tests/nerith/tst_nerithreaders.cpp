// Nerith as its users meet it on the damaged files that once crashed it or
// ran it out of memory: the real program on a virtual X server, started on
// a project whose one tab names the file. Its refusal's box is found by its
// title and closed with the keyboard, and the program goes on running.
#include "VirtualDisplay.h"
#include "ZarTest.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace {

QString KeptInput(const QString& name)
{
    return ZarTest::SourceDir() + QStringLiteral("/tests/") + name;
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class NerithReadersTest : public QObject
{
    Q_OBJECT
    VirtualDisplay display;

    // The id of a shown window of that title; empty when there is none.
    QString Window(const QString& title) const
    {
        QString ids;
        display.Tool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                      QStringLiteral("^%1$").arg(QRegularExpression::escape(title))},
                     &ids);
        return ids.section(QLatin1Char('\n'), 0, 0);
    }
    // The same, once one is shown.
    QString WaitForWindow(const QString& title) const
    {
        QString id;
        ZarTest::WaitFor([&] { return !(id = Window(title)).isEmpty(); }, 30000);
        return id;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!VirtualDisplay::ToolsInstalled())
            QSKIP("xdotool and Xvfb are needed to drive the program (scripts/install-deps.sh installs them)");
        QVERIFY(display.Start());
    }

    void damagedFilesAreRefusedAndNerithRuns_data()
    {
        QTest::addColumn<QStringList>("files");  // copied into the tab's folder, the first named by the tab
        QTest::addColumn<QString>("database");   // the name the tab gives
        QTest::addColumn<QStringList>("boxes");  // the titles of the boxes, in order
        // The raw import's refusals: the reader's depth guard, and rows of
        // 12.5 MB.
        QTest::newRow("a raw data info file 30,000 levels deep")
            << QStringList{"sdf/data/fuzz-rawi/deep-nesting.rawi"} << "run.rawi" << QStringList{"Syntax Error"};
        QTest::newRow("a raw data info file with a width of 100,000,000")
            << QStringList{"sdf/data/fuzz-rawi/width-100000000.rawi"} << "run.rawi" << QStringList{"Import Error"};
        // No box: the configuration is dropped on opening and the database
        // shown with the layout made from it.
        QTest::newRow("a wave configuration 30,000 levels deep")
            << QStringList{"fuzz/wavescfg-database.sdf", "viewer/data/fuzz-wavescfg/deep-nesting.cfg"} << "run.sdf"
            << QStringList();
    }
    void damagedFilesAreRefusedAndNerithRuns()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, database);
        QFETCH(QStringList, boxes);
        static int run = 0;
        const QString folder = ZarTest::ScratchDir() + QStringLiteral("/nerith-readers-%1").arg(++run);
        QVERIFY(QDir().mkpath(folder));
        const QString base = folder + QStringLiteral("/run.");
        for (const QString& file : files)
            QVERIFY(QFile::copy(KeptInput(file), base + QFileInfo(file).suffix()));
        // Rows for the raw import to read, should it get that far.
        QFile rows(base + QStringLiteral("rawd"));
        QVERIFY(rows.open(QIODevice::WriteOnly) && rows.write(QByteArray(64, '\0')) == 64);
        rows.close();
        const QString project = folder + QStringLiteral("/readers.ner");
        QFile file(project);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<Nerith uuid=\"5cc5eea6-85e2-417b-94f3-8c608c40c1e8\">\n"
                                  "  <Syrinth tabName=\"damaged\" dataBase=\"%1\" id=\"1\"/>\n"
                                  "</Nerith>\n")
                       .arg(database)
                       .toUtf8());
        file.close();

        QProcess nerith;
        nerith.setProcessEnvironment(display.Environment());
        nerith.setProcessChannelMode(QProcess::ForwardedChannels);
        nerith.start(ZarTest::BinaryDir() + QStringLiteral("/bin/Nerith"), {QStringLiteral("--project"), project});
        QVERIFY(nerith.waitForStarted(10000));
        for (const QString& title : boxes) {
            const QString box = WaitForWindow(title);
            QVERIFY2(!box.isEmpty(), qPrintable(title));
            QCOMPARE(nerith.state(), QProcess::Running);
            QVERIFY(display.Tool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), box}));
            QVERIFY(display.Tool({QStringLiteral("key"), QStringLiteral("Return")}));
            QVERIFY2(ZarTest::WaitFor([&] { return Window(title).isEmpty(); }, 10000), qPrintable(title));
        }
        if (boxes.isEmpty()) {
            // The deep configuration is dropped on opening: the database is
            // shown with a layout made from it, which a file holds once the
            // user changes it.
            const QString cfg = base + QStringLiteral("cfg");
            const QByteArray deep = ReadBytes(KeptInput(files.last()));
            QVERIFY(!deep.isEmpty());
            QVERIFY(ZarTest::WaitFor([&] { return !QFile::exists(cfg) || ReadBytes(cfg) != deep; }, 30000));
        }
        // The main window is still there, in a program still running.
        QVERIFY(!WaitForWindow(QStringLiteral("Nerith - %1").arg(project)).isEmpty());
        QCOMPARE(nerith.state(), QProcess::Running);
        nerith.terminate();
        if (!nerith.waitForFinished(10000)) {
            nerith.kill();
            nerith.waitForFinished(5000);
        }
    }
};

ZAR_TEST(NerithReadersTest)
#include "tst_nerithreaders.moc"
