// The fusion configuration file (.mgc) and the project over it: what the
// tool writes reads back the same, damaged and foreign files give their
// errors, and the answers a generation gets come from the loaded inputs.
#include "MgTestUtil.h"
#include "ZarTest.h"

#include "mergent/MgConfigFile.h"
#include "mergent/MgProject.h"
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
        QCOMPARE(res.Entry(0).text, QStringLiteral("Failed to read configuration file '%1'.").arg(missing));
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

    void projectNumbersInputsAndAnswersRanges()
    {
        MgProject project;
        quint32 id = 0;
        project.AddInput(WriteInput(QStringLiteral("a"), 1000, 1048000), &id);
        QCOMPARE(id, 2u);
        QCOMPARE(project.config.inputs.last().title, QStringLiteral("File 1"));
        project.AddInput(WriteInput(QStringLiteral("b"), 800, 100), &id);
        QCOMPARE(id, 3u);
        QCOMPARE(project.config.inputs.last().title, QStringLiteral("File 2"));
        QCOMPARE(project.AllSamplesRange({2, 3}), QStringLiteral("0-799"));

        // The master's counter 1048000; the other's 100 has wrapped: it
        // stands for 1048676, 676 ticks of 10 ns later.
        project.config.inputs[0].master = true;
        const QMap<QString, AlignmentEntry> offsets = project.Offsets();
        QCOMPARE(offsets.value(project.config.inputs[1].rawInfoPath).masterOffsetNs, qint64(6760));
        QCOMPARE(offsets.value(project.config.inputs[0].rawInfoPath).masterOffsetNs, qint64(0));

        QVERIFY(project.CheckOutputConfig().HasCode(MgCode::NoOutputSignals));
        project.config.inputs[1].prefixSignals = true;
        project.config.inputs[1].label = QStringLiteral("B");
        project.SelectAllSignals(3);
        project.SelectAllSignals(3);
        const FusionSignalList selected = project.SelectedSignals();
        QCOMPARE(selected.Count(), 1);
        QCOMPARE(selected.At(0)->name, QStringLiteral("B/data"));
        QCOMPARE(selected.At(0)->sourceId, 3);
    }

    // The output range a generation is given covers the inputs it names: the
    // clock-aligned generation converts each input alone (unit A at 100 MHz
    // with 200 samples, unit B at 50 MHz with 100: the same 2 us), and only
    // a sample-by-sample merge of both is limited to the shorter one.
    void outputRange_data()
    {
        QTest::addColumn<QList<qint32>>("sourceIds");
        QTest::addColumn<bool>("useRange");
        QTest::addColumn<QString>("range");
        QTest::addColumn<quint64>("lastSample");
        QTest::addColumn<QString>("message");
        QTest::newRow("one input keeps all its samples")
            << QList<qint32>{2} << false << "0-199" << quint64(199) << "";
        QTest::newRow("the shorter input alone")
            << QList<qint32>{3} << false << "0-99" << quint64(99) << "";
        QTest::newRow("one input named by several signals")
            << QList<qint32>{2, 2, 2} << false << "0-199" << quint64(199) << "";
        QTest::newRow("a merge of both is limited to the shorter")
            << QList<qint32>{2, 3} << false << "0-99" << quint64(99) << "Limited file 'DIR/a.rawi' to 100 samples.";
        QTest::newRow("a chosen range, last of the input's own range")
            << QList<qint32>{2} << true << "10-20" << quint64(199) << "";
        QTest::newRow("an input that is not loaded has no range")
            << QList<qint32>{7} << false << "" << quint64(0) << "";
    }
    void outputRange()
    {
        QFETCH(QList<qint32>, sourceIds);
        QFETCH(bool, useRange);
        QFETCH(QString, range);
        QFETCH(quint64, lastSample);
        QFETCH(QString, message);
        MgProject project;
        QVERIFY(!project.AddInput(WriteInput(QStringLiteral("a"), 200, 0)).HasError());
        QVERIFY(!project.AddInput(WriteInput(QStringLiteral("b"), 100, 0)).HasError());
        project.config.output.useRange = useRange;
        project.config.output.firstSample = QStringLiteral("10");
        project.config.output.lastSample = QStringLiteral("20");

        quint64 last = 12345;
        QString rangeText = QStringLiteral("old");
        QString messageText = QStringLiteral("old");
        {
            MgCmdGetOutputRange cmd(sourceIds, &last, &rangeText, &messageText);
            QVERIFY(project.Answer(&cmd));
            rangeText = *cmd.range;
            last = *cmd.lastSample;
            messageText = *cmd.message;
        }
        QCOMPARE(rangeText, range);
        QCOMPARE(last, lastSample);
        QCOMPARE(messageText, QString(message).replace(QStringLiteral("DIR"), dir));
    }

    void selectAllFillsAnEmptyOutputListOnLoad()
    {
        MgConfig config;
        MgInputConfig input;
        input.id = 2;
        input.rawInfoPath = WriteInput(QStringLiteral("c"), 10, 0);
        input.selectAllSignals = true;
        config.inputs << input;
        const QString path = dir + QStringLiteral("/sel.mgc");
        QVERIFY(!MgConfigFile::WriteFile(path, config).HasError());
        MgProject project;
        QVERIFY(!project.Load(path).HasError());
        QCOMPARE(project.config.output.signalList.size(), 1);
        QCOMPARE(project.config.output.signalList.first().name, QStringLiteral("data"));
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

    // A capture of one 12-bit signal "data" with that many samples.
    QString WriteInput(const QString& name, quint64 samples, quint32 counter) const
    {
        RawCapturePlan plan;
        plan.signalList = {{QStringLiteral("data"), 12, 0}};
        plan.samplesPerCapture = samples;
        return WriteCapture(dir + QLatin1Char('/') + name, plan, QByteArray(int(samples) * 2, '\0'), counter);
    }

    static QByteArray ReadAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString dir;
};

ZAR_TEST(MgConfigFileTest)
#include "tst_mgconfigfile.moc"
