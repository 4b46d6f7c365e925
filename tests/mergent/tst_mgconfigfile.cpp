// The fusion configuration file (.mgc): what the tool writes reads back the
// same, damaged and foreign files give their errors. And the output checks
// a run passes before it deletes or writes anything.
#include "MgTestUtil.h"
#include "ZarTest.h"

#include "mergent/MgConfigFile.h"
#include "mergent/OutputChecks.h"
#include "mergent/MgResultCodes.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

using namespace MgTestUtil;

class MgConfigFileTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        RegisterMgErrorMessages();
        static int run = 0;
        dir = ZarTest::ScratchDir() + QStringLiteral("/mgc%1").arg(++run);
        QVERIFY(QDir().mkpath(dir + QStringLiteral("/raw")));
    }

    void writtenFileReadsBackUnchanged()
    {
        MgConfig config = Sample();
        const QString path = dir + QStringLiteral("/cfg.mgc");
        QVERIFY(!MgConfigFile::WriteFile(path, config).HasError());
        MgConfig read;
        const ZarRes res = MgConfigFile::ReadFile(path, &read);
        QVERIFY(res.IsEmpty());
        QVERIFY(read == config);
        QCOMPARE(MgConfigFile::ToString(read, path), MgConfigFile::ToString(config, path));
        const QByteArray text = ReadAll(path);
        // Paths are relative to the file's folder; the range and the
        // short-source-path flag are written as the user set them.
        QVERIFY(text.contains("name=\"out.sdf\""));
        QVERIFY(text.contains("name=\"raw/a.rawi\""));
        QVERIFY(text.contains("<Range type=\"1\" samples=\"100-2000\"/>"));
        QVERIFY(text.contains("shortSourcePath=\"false\""));
        QVERIFY(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Mergent uuid=\"1554e12f-ab65-44e3-ac6d-114c99102a48\">"));
    }

    void allSamplesWritesNoRange()
    {
        MgConfig config = Sample();
        config.output.useRange = false;
        config.output.firstSample.clear();
        config.output.lastSample.clear();
        config.output.shortSourcePath = true;
        const QString path = dir + QStringLiteral("/all.mgc");
        QVERIFY(!MgConfigFile::WriteFile(path, config).HasError());
        QVERIFY(!ReadAll(path).contains("<Range"));
        QVERIFY(!ReadAll(path).contains("shortSourcePath"));
        MgConfig read;
        QVERIFY(MgConfigFile::ReadFile(path, &read).IsEmpty());
        QVERIFY(!read.output.useRange);
        QVERIFY(read.output.shortSourcePath);
    }

    void reading_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<quint32>("code");
        QTest::addColumn<int>("inputs");
        QTest::addColumn<int>("signalCount");
        const QByteArray body = "<InputFiles><RawFile id=\"2\" title=\"File 1\"><Config name=\"a.rawi\" label=\"A\"/>"
                                "</RawFile></InputFiles><OutputFile format=\"raw\" name=\"o\"><Signals>"
                                "<Signal name=\"x\" width=\"1\" offset=\"0\" source=\"2\"/></Signals></OutputFile>";
        QTest::newRow("root without uuid reads normally") << "<?xml version=\"1.0\"?><Mergent>" + body + "</Mergent>"
                                                          << 0u << 1 << 1;
        QTest::newRow("another root reads as empty") << "<?xml version=\"1.0\"?><Other>" + body + "</Other>" << 0u << 0
                                                     << 0;
        QTest::newRow("foreign uuid is refused")
            << "<?xml version=\"1.0\"?><Mergent uuid=\"x\">" + body + "</Mergent>" << MgCode::ConfigInvalid << 0 << 0;
        QTest::newRow("output before inputs loses the inputs")
            << QByteArray("<?xml version=\"1.0\"?><Mergent><OutputFile name=\"o\"><Signals><Signal name=\"x\" "
                          "width=\"1\" offset=\"0\" source=\"2\"/></Signals></OutputFile><InputFiles><RawFile "
                          "id=\"2\"/></InputFiles></Mergent>")
            << MgCode::InputFileMissing << 0 << 1;
        QTest::newRow("truncated file keeps what was whole")
            << "<?xml version=\"1.0\"?><Mergent>" + body.left(100) << MgCode::ConfigRead << 1 << 0;
    }
    void reading()
    {
        QFETCH(QByteArray, xml);
        QFETCH(quint32, code);
        QFETCH(int, inputs);
        QFETCH(int, signalCount);
        const QString path = dir + QStringLiteral("/read.mgc");
        QVERIFY(WriteFile(path, xml));
        MgConfig read;
        const ZarRes res = MgConfigFile::ReadFile(path, &read);
        if (code)
            QCOMPARE(res.Codes(), QList<quint32>{code});
        else
            QVERIFY(!res.HasError());
        QCOMPARE(read.inputs.size(), inputs);
        QCOMPARE(read.output.signalList.size(), signalCount);
        if (inputs)
            QCOMPARE(read.inputs.first().rawInfoPath, dir + QStringLiteral("/a.rawi"));
    }

    // The samples of a Range element: its first range goes into the two
    // fields; a text with any part that does not read stays as written
    // (split at its first dash), so that the run refuses it by that part
    // and a save writes it back unchanged.
    void rangeSamples_data()
    {
        QTest::addColumn<QString>("samples");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("written");
        QTest::newRow("one range") << "100-2000" << "100" << "2000" << "100-2000";
        QTest::newRow("one sample") << "42" << "42" << "42" << "42-42";
        QTest::newRow("a list gives its first range") << "0-99,200-299" << "0" << "99" << "0-99";
        QTest::newRow("reversed stays") << "20-5" << "20" << "5" << "20-5";
        QTest::newRow("second part reversed stays") << "1-3,9-2" << "1" << "3,9-2" << "1-3,9-2";
        QTest::newRow("second part letters stays") << "1-3,x" << "1" << "3,x" << "1-3,x";
        QTest::newRow("letters stay") << "abc" << "abc" << "" << "abc-";
        QTest::newRow("a leading dash stays") << "-5--1" << "" << "5--1" << "-5--1";
        QTest::newRow("empty fields as written") << "-" << "" << "" << "-";
        QTest::newRow("a dash alone in the first field") << "--" << "" << "-" << "--";
    }
    void rangeSamples()
    {
        QFETCH(QString, samples);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, written);
        const QString path = dir + QStringLiteral("/range.mgc");
        QVERIFY(WriteFile(path, QStringLiteral("<?xml version=\"1.0\"?><Mergent><InputFiles/><OutputFile format=\"sdf\" "
                                               "name=\"o.sdf\"><Range type=\"1\" samples=\"%1\"/><Signals/></OutputFile>"
                                               "</Mergent>")
                                    .arg(samples)
                                    .toUtf8()));
        MgConfig read;
        QVERIFY(!MgConfigFile::ReadFile(path, &read).HasError());
        QVERIFY(read.output.useRange);
        QCOMPARE(read.output.firstSample, first);
        QCOMPARE(read.output.lastSample, last);
        QVERIFY(MgConfigFile::ToString(read, path).contains(QStringLiteral("samples=\"%1\"").arg(written)));
    }

    // The inputs the fuzz target keeps (tests/mergent/data/fuzz-mgc): read,
    // written back as a save writes what was read, and read again, the
    // written file reads, and reads as what was written.
    void keptFuzzInputsReadBack_data()
    {
        QTest::addColumn<QString>("file");
        const QString kept = ZarTest::SourceDir() + QStringLiteral("/tests/mergent/data/fuzz-mgc/");
        for (const QString& name : QDir(kept).entryList(QDir::Files))
            QTest::newRow(qPrintable(name)) << kept + name;
    }
    void keptFuzzInputsReadBack()
    {
        QFETCH(QString, file);
        MgConfig read;
        MgConfigFile::ReadFile(file, &read);
        const QString saved = dir + QStringLiteral("/saved.mgc");
        QVERIFY(!MgConfigFile::WriteFile(saved, read).HasError());
        MgConfig again;
        const ZarRes res = MgConfigFile::ReadFile(saved, &again);
        QVERIFY(!res.HasCode(MgCode::ConfigOpen) && !res.HasCode(MgCode::ConfigRead) &&
                !res.HasCode(MgCode::ConfigInvalid));
        QCOMPARE(MgConfigFile::ToString(again, saved), MgConfigFile::ToString(read, saved));
    }

    // Halvern sends the fusion service unit paths ("HOME/..."), which the
    // service keeps in a temporary folder: they name files in the unit's
    // home, not beside the configuration.
    void unitPathsAreInTheUnitsHome()
    {
        const QString home = dir + QStringLiteral("/unit-home");
        qputenv("ZAR_TEST_UNIT_HOME", home.toUtf8());
        auto restore = qScopeGuard([] { qunsetenv("ZAR_TEST_UNIT_HOME"); });
        const QByteArray xml = "<?xml version=\"1.0\"?><Mergent><InputFiles><RawFile id=\"2\" title=\"File 1\">"
                               "<Config name=\"HOME/sessions/s7/alpha/cu0_dg0.rawi\" label=\"A\"/></RawFile>"
                               "<RawFile id=\"3\" title=\"File 2\"><Config name=\"HOMEWORK/b.rawi\" label=\"B\"/>"
                               "</RawFile></InputFiles><OutputFile format=\"sdf\" name=\"HOME/sessions/s7/alpha/"
                               "merged.sdf\"><Signals/></OutputFile></Mergent>";
        const QString path = dir + QStringLiteral("/tmp/unit.mgc");
        QVERIFY(QDir().mkpath(dir + QStringLiteral("/tmp")));
        QVERIFY(WriteFile(path, xml));
        MgConfig read;
        MgConfigFile::ReadFile(path, &read);
        QCOMPARE(read.inputs.size(), 2);
        QCOMPARE(read.inputs.at(0).rawInfoPath, home + QStringLiteral("/sessions/s7/alpha/cu0_dg0.rawi"));
        QCOMPARE(read.inputs.at(1).rawInfoPath, dir + QStringLiteral("/tmp/HOMEWORK/b.rawi"));
        QCOMPARE(read.output.fileName, home + QStringLiteral("/sessions/s7/alpha/merged.sdf"));
    }

    void unreadableFileLeavesTheConfiguration()
    {
        MgConfig config = Sample();
        const QString missing = dir + QStringLiteral("/missing.mgc");
        const ZarRes res = MgConfigFile::ReadFile(missing, &config);
        QCOMPARE(res.Codes(), QList<quint32>{MgCode::ConfigOpen});
        QCOMPARE(res.Entry(0).text,
                 QStringLiteral("Failed to read configuration file '%1'.\nNo such file or directory").arg(missing));
        QVERIFY(config == Sample());
        const ZarRes write = MgConfigFile::WriteFile(dir + QStringLiteral("/no/such/folder/x.mgc"), config);
        QCOMPARE(write.Codes(), QList<quint32>{MgCode::ConfigOpen});
    }

    void suffix_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("saved");
        QTest::newRow("other suffix") << "C:/a/cfg.xml" << "C:/a/cfg.xml.mgc";
        QTest::newRow("own suffix") << "/a/cfg.mgc" << "/a/cfg.mgc";
        QTest::newRow("none") << "/a/cfg" << "/a/cfg.mgc";
    }
    void suffix()
    {
        QFETCH(QString, given);
        QFETCH(QString, saved);
        QCOMPARE(MgConfigFile::WithSuffix(given), saved);
    }

private:
    MgConfig Sample() const
    {
        MgConfig config;
        MgInputConfig a;
        a.id = 2;
        a.title = QStringLiteral("File 1");
        a.rawInfoPath = dir + QStringLiteral("/raw/a.rawi");
        a.label = QStringLiteral("A");
        a.colour = QColor(QStringLiteral("#ff8000"));
        a.useColour = true;
        a.prefixSignals = true;
        a.master = true;
        a.offsetValue = QStringLiteral("-25");
        a.offsetUnit = QStringLiteral("ps");
        MgInputConfig b;
        b.id = 3;
        b.title = QStringLiteral("File 2");
        b.rawInfoPath = dir + QStringLiteral("/raw/b.rawi");
        b.label = QStringLiteral("B");
        config.inputs << a << b;
        config.output.format = MgOutputFileConfig::RawFilePair;
        config.output.fileName = dir + QStringLiteral("/out.sdf");
        config.output.useRange = true;
        config.output.firstSample = QStringLiteral("100");
        config.output.lastSample = QStringLiteral("2000");
        config.output.shortSourcePath = false;
        config.output.alignOnClocks = false;
        config.output.alignResolution = QStringLiteral("ps");
        config.output.signalList << MgOutputSignalConfig{QStringLiteral("cnt"), 8, 0, 2}
                                 << MgOutputSignalConfig{QStringLiteral("data"), 12, 0, 3};
        return config;
    }

    static QByteArray ReadAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString dir;
};

// What a run may write or delete against the files it must keep.
class MgOutputChecksTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void touchedFiles_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("format");
        QTest::addColumn<QStringList>("touched");
        QTest::newRow("signal database file") << "/o/run.1.sdf" << 0 << QStringList{"/o/run.1.sdf", "/o/run.sdf"};
        QTest::newRow("raw file pair, base name up to the first dot")
            << "/o/run.1.sdf" << 1 << QStringList{"/o/run.rawd", "/o/run.rawi"};
    }
    void touchedFiles()
    {
        QFETCH(QString, field);
        QFETCH(int, format);
        QFETCH(QStringList, touched);
        QCOMPARE(FusionOutput::TouchedFiles(field, format), touched);
    }

    void keptFiles_data()
    {
        QTest::addColumn<QStringList>("touched");
        QTest::addColumn<QString>("refused");
        QTest::newRow("another file") << QStringList{"/d/out.sdf"} << "";
        QTest::newRow("an input's raw data file") << QStringList{"/d/out.sdf", "/d/a.rawd"} << "/d/a.rawd";
        QTest::newRow("the same file by another path") << QStringList{"/d/sub/../a.rawt"} << "/d/a.rawt";
        QTest::newRow("the configuration") << QStringList{"/d/cfg.mgc"} << "/d/cfg.mgc";
        QTest::newRow("an empty name is no file") << QStringList{""} << "";
    }
    void keptFiles()
    {
        QFETCH(QStringList, touched);
        QFETCH(QString, refused);
        QStringList kept = FusionOutput::CaptureFiles(QStringLiteral("/d/a.rawi"));
        QCOMPARE(kept, (QStringList{"/d/a.rawi", "/d/a.rawd", "/d/a.rawt"}));
        kept << QStringLiteral("/d/cfg.mgc") << QString();
        const ZarRes res = FusionOutput::CheckKept(touched, kept);
        if (refused.isEmpty()) {
            QVERIFY(res.IsEmpty());
        } else {
            QCOMPARE(res.Codes(), QList<quint32>{MgCode::OutputCreate});
            QVERIFY2(res.Entry(0).text.contains(QLatin1Char('\'') + refused + QLatin1Char('\'')),
                     qPrintable(res.Entry(0).text));
        }
    }

    void keptFileBehindALink()
    {
        const QString dir = ZarTest::ScratchDir() + QStringLiteral("/linked");
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(WriteFile(dir + QStringLiteral("/a.rawd"), "records"));
        QVERIFY(QFile::link(dir + QStringLiteral("/a.rawd"), dir + QStringLiteral("/link.sdf")));
        const ZarRes res = FusionOutput::CheckKept({dir + QStringLiteral("/link.sdf")},
                                                   FusionOutput::CaptureFiles(dir + QStringLiteral("/a.rawi")));
        QCOMPARE(res.Codes(), QList<quint32>{MgCode::OutputCreate});
    }

    void signalNames_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("twice");
        QTest::newRow("labels keep them apart") << QStringList{"File_1/data", "File_2/data"} << "";
        QTest::newRow("one name twice") << QStringList{"data", "cnt", "data"} << "data";
        QTest::newRow("names differ in case") << QStringList{"Data", "data"} << "";
    }
    void signalNames()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, twice);
        const ZarRes res = FusionOutput::CheckUniqueNames(names);
        if (twice.isEmpty()) {
            QVERIFY(res.IsEmpty());
        } else {
            QCOMPARE(res.Codes(), QList<quint32>{MgCode::OutputCreate});
            QVERIFY(res.Entry(0).text.startsWith(QStringLiteral("Two output signals are named '%1'.").arg(twice)));
        }
    }
};

ZAR_TEST(MgConfigFileTest)
ZAR_TEST(MgOutputChecksTest)
#include "tst_mgconfigfile.moc"
