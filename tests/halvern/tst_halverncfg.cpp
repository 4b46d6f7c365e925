// The project document and its file (.hvn) as the project handlers load and
// save it, on whole, damaged and foreign files, and the unit accounts.

#include "UnknownElements.h"
#include "ZarTest.h"

#include "common/ZarSaveFile.h"

#include "halvern/HTrigger.h"
#include "halvern/HalvernCfg.h"
#include "halvern/HalvernSettings.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamWriter>

namespace {

const QString uuid = QStringLiteral("60939832-0928-4271-a0db-16a51cba5eb3");

QString Folder(const QString& name)
{
    const QString path = ZarTest::ScratchDir() + QLatin1Char('/') + name;
    QDir().mkpath(path);
    return path;
}

QString WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    return path;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A project with two known units (one of them selected, with two IPs), a
// selected and a trigger signal reference, OR and capture settings.
QByteArray SampleProject()
{
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Halvern uuid=\"60939832-0928-4271-a0db-16a51cba5eb3\" mode=\"1\">\n"
        "  <Drunes>\n"
        "    <All>\n"
        "      <Drune name=\"u1\" ipAddress=\"127.0.0.1\"/>\n"
        "      <Drune name=\"u2\" ipAddress=\"127.0.0.2\"/>\n"
        "    </All>\n"
        "    <Selected>\n"
        "      <Drune name=\"u1\" ipAddress=\"127.0.0.1\">\n"
        "        <IP id=\"3\" name=\"a\" projectFile=\"sub/a.dpf\" slot=\"1\" connector=\"2\"/>\n"
        "        <IP id=\"4\" name=\"b\" projectFile=\"/abs/b.dpf\" slot=\"1\" connector=\"3\"/>\n"
        "      </Drune>\n"
        "    </Selected>\n"
        "  </Drunes>\n"
        "  <SelectedSignals>\n"
        "    <Signal ip=\"3\" sigId=\"10\"/>\n"
        "  </SelectedSignals>\n"
        "  <TriggerSignals>\n"
        "    <Signal ip=\"3\" sigId=\"10\">\n"
        "      <Trigger enabled=\"true\" operation=\"4\" value1=\"1F\" value1Radix=\"hex\" value2=\"\" "
        "value2Radix=\"\"/>\n"
        "    </Signal>\n"
        "  </TriggerSignals>\n"
        "  <TriggerEquation equation=\"1\"/>\n"
        "  <CaptureCfg captureMode=\"1\" nrOfCaptures=\"4\" captureScale=\"Log\" captureLength=\"12.5\" "
        "captureUnit=\"us\" triggerPosition=\"50\"/>\n"
        "</Halvern>");
}

QStringList IpNames(const HalvernCfg& cfg)
{
    QStringList names;
    for (const HIp* ip : cfg.Ips().Items())
        names << ip->Name();
    return names;
}

}  // namespace

class HalvernCfgTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { WriteAbsolutePaths(false); }

    void loadsEverySection()
    {
        const QString folder = Folder(QStringLiteral("load"));
        HalvernCfg cfg;
        cfg.SetFileName(WriteFile(folder + QStringLiteral("/p.hvn"), SampleProject()));
        const ZarRes res = cfg.Load();
        QVERIFY(res.IsEmpty());
        QCOMPARE(cfg.GetMode(), HalvernCfg::Drune);
        QCOMPARE(cfg.Drunes().All().size(), 2);
        QCOMPARE(cfg.Drunes().Selected().size(), 1);
        QCOMPARE(cfg.Drunes().Selected().first(), cfg.Drunes().All().first());
        QCOMPARE(IpNames(cfg), (QStringList{"a", "b"}));
        const HIp* a = cfg.Ips().Items().first();
        QCOMPARE(a->Id(), 3);
        QCOMPARE(a->ProjectFile(), folder + QStringLiteral("/sub/a.dpf"));
        QCOMPARE(cfg.Ips().Items().at(1)->ProjectFile(), QStringLiteral("/abs/b.dpf"));
        QCOMPARE(a->Slot(), 1);
        QCOMPARE(a->Connector(), 2);
        QCOMPARE(cfg.SelectedSignals().Count(), 1);
        QCOMPARE(cfg.SelectedSignals().At(0)->IpId(), 3);
        QCOMPARE(cfg.SelectedSignals().At(0)->SigId(), 10);
        QCOMPARE(cfg.TriggerSignals()->Count(), 1);
        const Trigger* trigger = cfg.TriggerSignals()->At(0)->GetTrigger();
        QVERIFY(trigger);
        QCOMPARE(trigger->Operation(), 4);
        QCOMPARE(trigger->Value1(), QStringLiteral("1F"));
        QCOMPARE(cfg.TriggerEquation(), quint32(TriggerEquation::Or));
        QCOMPARE(cfg.CaptureCfg()->NrOfCaptures(), quint64(4));
        QCOMPARE(cfg.CaptureCfg()->LengthText(), QStringLiteral("12.5us"));
    }

    // An element Halvern does not know, at any level (a later version's,
    // a hand-made file's), is skipped whole, also when it holds elements
    // named like known ones: the save after the load writes the sample as
    // it was (the first unknown child used to end the read of the root,
    // and the save wrote the loss back).
    void unknownElementsAreSkippedWhole_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("childName");
        for (int level = 2; level <= ZarTest::XmlDepth(SampleProject()) + 1; ++level) {
            for (const char* child : {"Signal", "Drune", "IP", "Trigger"})
                QTest::addRow("level %d, holding %s", level, child) << level << QString::fromLatin1(child);
        }
    }
    void unknownElementsAreSkippedWhole()
    {
        QFETCH(int, level);
        QFETCH(QString, childName);
        const QString folder = Folder(QStringLiteral("unknown"));
        const QByteArray project = ZarTest::WithUnknownElementsAt(SampleProject(), level, childName, 2);
        QVERIFY(project.contains("ZzUnknown"));
        HalvernCfg cfg;
        cfg.SetFileName(WriteFile(folder + QStringLiteral("/p.hvn"), project));
        QVERIFY(cfg.Load().IsEmpty());
        QVERIFY(cfg.Save().IsEmpty());
        QCOMPARE(QString::fromUtf8(ReadFile(cfg.FileName())).split(QLatin1Char('\n')),
                 QString::fromUtf8(SampleProject()).split(QLatin1Char('\n')));
        // Known-looking children of unknown elements were not taken.
        QCOMPARE(cfg.Drunes().All().size(), 2);
        QCOMPARE(IpNames(cfg), (QStringList{"a", "b"}));
        QCOMPARE(cfg.SelectedSignals().Count(), 1);
    }

    void saveThenLoadGivesTheSameFile()
    {
        const QString folder = Folder(QStringLiteral("roundtrip"));
        HalvernCfg cfg;
        cfg.SetFileName(WriteFile(folder + QStringLiteral("/first.hvn"), SampleProject()));
        QVERIFY(cfg.Load().IsEmpty());
        QVERIFY(cfg.Save().IsEmpty());
        // The writer reproduces the hand-written sample byte for byte.
        QCOMPARE(QString::fromUtf8(ReadFile(cfg.FileName())).split(QLatin1Char('\n')),
                 QString::fromUtf8(SampleProject()).split(QLatin1Char('\n')));

        cfg.SetFileName(folder + QStringLiteral("/second.hvn"));
        QVERIFY(cfg.Save().IsEmpty());
        HalvernCfg back;
        back.SetFileName(cfg.FileName());
        QVERIFY(back.Load().IsEmpty());
        QCOMPARE(IpNames(back), (QStringList{"a", "b"}));
        QCOMPARE(back.Ips().Items().first()->ProjectFile(), folder + QStringLiteral("/sub/a.dpf"));
    }

    // A file that does not read as a Halvern project is refused whole, with
    // the reason on a line of its own, and leaves nothing behind in the
    // document: taken as an empty or partial project, it would be saved
    // over at the next save or exit.
    void refusedFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        const QByteArray unit = "<Drunes><All><Drune name=\"u\" ipAddress=\"1.2.3.4\"/></All></Drunes>";
        const QString notHalvern =
            QStringLiteral("It holds no Halvern project: its document does not begin with a \"Halvern\" element.");
        QTest::newRow("no uuid") << QByteArray("<Halvern mode=\"1\"><Drunes><All>"
                                               "<Drune name=\"u\" ipAddress=\"1.2.3.4\"/></All></Drunes></Halvern>")
                                 << QString();
        QTest::newRow("another uuid") << QByteArray("<Halvern uuid=\"60939832-0928-4271-a0db-16a51cba5eb4\"><Drunes>"
                                                    "<All><Drune name=\"u\" ipAddress=\"1.2.3.4\"/></All></Drunes>"
                                                    "</Halvern>")
                                      << QString();
        QTest::newRow("first element is not Halvern") << QByteArray("<Other/>") << notHalvern;
        QTest::newRow("comment before the root")
            << "<?xml version=\"1.0\"?><!-- c --><Halvern uuid=\"" + uuid.toLatin1() + "\">" + unit + "</Halvern>"
            << notHalvern;
        QTest::newRow("cut inside a unit")
            << "<Halvern uuid=\"" + uuid.toLatin1() + "\" mode=\"1\"><Drunes><All>"
                                                      "<Drune name=\"u\" ipAddress=\"1.2.3.4\"/><Drune name=\"v\""
            << "It is not well-formed XML at line 1, column 127: Premature end of document.";
        QTest::newRow("empty file") << QByteArray()
                                    << "It is not well-formed XML at line 1, column 0: Premature end of document.";
        QTest::newRow("plain text") << QByteArray("units: u, v\n")
                                    << "It is not well-formed XML at line 1, column 1: Start tag expected.";
        // The fuzz target's kept input: a saved project cut inside its units.
        QFile kept(ZarTest::SourceDir() + QStringLiteral("/tests/halvern/data/fuzz-hvn/cut-inside-the-units.hvn"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QTest::newRow("kept fuzz input: cut inside the units")
            << kept.readAll() << "It is not well-formed XML at line 21, column 8: Premature end of document.";
    }
    void refusedFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QString path = WriteFile(Folder(QStringLiteral("refused")) + QStringLiteral("/r.hvn"), bytes);
        HalvernCfg cfg;
        cfg.SetFileName(path);
        const ZarRes res = cfg.Load();
        QCOMPARE(res.Codes(), QList<quint32>{0x83001002});
        QCOMPARE(res.Entry(0).text, ZarWithReason(QStringLiteral("Invalid project file '%1'.").arg(path), reason));
        QCOMPARE(res.Entry(0).severity, 4);
        QVERIFY(cfg.Drunes().All().isEmpty());
        QVERIFY(cfg.Ips().Items().isEmpty());
        QCOMPARE(int(cfg.GetMode()), 0);
    }

    void filesReadWithoutEntries_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("units");
        const QByteArray unit = "<Drunes><All><Drune name=\"u\" ipAddress=\"1.2.3.4\"/></All></Drunes>";
        QTest::newRow("no mode loads as Drune")
            << "<Halvern uuid=\"" + uuid.toLatin1() + "\">" + unit + "</Halvern>" << 1 << 1;
        QTest::newRow("mode that is no number gives Undefined")
            << "<Halvern uuid=\"" + uuid.toLatin1() + "\" mode=\"abc\">" + unit + "</Halvern>" << 0 << 1;
        QTest::newRow("Probe mode") << "<Halvern uuid=\"" + uuid.toLatin1() + "\" mode=\"2\"/>" << 2 << 0;
        QTest::newRow("unknown element before Drunes is skipped")
            << "<Halvern uuid=\"" + uuid.toLatin1() + "\" mode=\"1\"><Extra/>" + unit + "</Halvern>" << 1 << 1;
    }
    void filesReadWithoutEntries()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, mode);
        QFETCH(int, units);
        HalvernCfg cfg;
        cfg.SetFileName(WriteFile(Folder(QStringLiteral("odd")) + QStringLiteral("/o.hvn"), bytes));
        QVERIFY(cfg.Load().IsEmpty());
        QCOMPARE(int(cfg.GetMode()), mode);
        QCOMPARE(cfg.Drunes().All().size(), units);
    }

    // Every cut of a saved project before the end of its root is refused
    // and leaves the document empty; a cut after it (the last line break)
    // and the whole file load complete.
    void everyTruncationIsRefused()
    {
        const QByteArray whole = SampleProject();
        const QByteArray rootEnd("</Halvern>");
        const int complete = whole.lastIndexOf(rootEnd) + rootEnd.size();
        QVERIFY(complete > rootEnd.size());
        const QString path = Folder(QStringLiteral("cut")) + QStringLiteral("/c.hvn");
        for (int size = 0; size < whole.size(); ++size) {
            HalvernCfg cfg;
            cfg.SetFileName(WriteFile(path, whole.left(size)));
            const ZarRes res = cfg.Load();
            if (size < complete) {
                QVERIFY2(res.Codes() == QList<quint32>{0x83001002}, qPrintable(QStringLiteral("cut at %1").arg(size)));
                QVERIFY(cfg.Drunes().All().isEmpty());
                QVERIFY(cfg.Ips().Items().isEmpty());
            } else {
                QVERIFY2(res.IsEmpty(), qPrintable(QStringLiteral("cut at %1").arg(size)));
                QCOMPARE(IpNames(cfg), (QStringList{"a", "b"}));
            }
        }
        HalvernCfg cfg;
        cfg.SetFileName(WriteFile(path, whole));
        QVERIFY(cfg.Load().IsEmpty());
        QCOMPARE(IpNames(cfg), (QStringList{"a", "b"}));
    }

    void unitLists()
    {
        // u2 is selected but unknown: dropped with its IP. u1's IP under All
        // is replaced by its IPs under Selected.
        const QByteArray bytes = "<Halvern uuid=\"" + uuid.toLatin1() +
                                 "\"><Drunes><All>"
                                 "<Drune name=\"u1\" ipAddress=\"10.0.0.1\"><IP name=\"old\"/></Drune>"
                                 "<Drune name=\"u3\" ipAddress=\"10.0.0.3\"/>"
                                 "</All><Selected>"
                                 "<Drune name=\"u1\" ipAddress=\"10.0.0.1\"><IP name=\"new\"/></Drune>"
                                 "<Drune name=\"u2\" ipAddress=\"10.0.0.2\"><IP name=\"lost\"/></Drune>"
                                 "</Selected></Drunes></Halvern>";
        HalvernCfg cfg;
        cfg.SetFileName(WriteFile(Folder(QStringLiteral("units")) + QStringLiteral("/u.hvn"), bytes));
        QVERIFY(cfg.Load().IsEmpty());
        QCOMPARE(cfg.Drunes().All().size(), 2);
        QCOMPARE(cfg.Drunes().Selected().size(), 1);
        QCOMPARE(IpNames(cfg), QStringList{"new"});
        QCOMPARE(cfg.FindUnitOfIp(cfg.Ips().Items().first()), cfg.Drunes().All().first());
    }

    void designProjectPaths_data()
    {
        QTest::addColumn<bool>("absolutePaths");
        QTest::addColumn<QString>("projectFolder");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("stored");
        QTest::newRow("relative to the project folder") << false << "D:/work" << "D:/work/a/b.dpf" << "a/b.dpf";
        QTest::newRow("setting on keeps it absolute") << true << "D:/work" << "D:/work/a/b.dpf" << "D:/work/a/b.dpf";
        QTest::newRow("outside the folder") << false << "/p/x" << "/p/y/b.dpf" << "../y/b.dpf";
    }
    void designProjectPaths()
    {
        QFETCH(bool, absolutePaths);
        QFETCH(QString, projectFolder);
        QFETCH(QString, path);
        QFETCH(QString, stored);
        WriteAbsolutePaths(absolutePaths);
        QCOMPARE(HIp::StoredProjectFile(path, projectFolder), stored);
        // Read back as it was, whichever form was stored.
        QCOMPARE(HIp::AbsoluteProjectFile(stored, projectFolder), path);
    }

    void savedPathsFollowTheSetting()
    {
        const QString folder = Folder(QStringLiteral("paths"));
        for (const bool absolute : {false, true}) {
            WriteAbsolutePaths(absolute);
            HalvernCfg cfg;
            cfg.SetFileName(WriteFile(folder + QStringLiteral("/p.hvn"), SampleProject()));
            QVERIFY(cfg.Load().IsEmpty());
            QVERIFY(cfg.Save().IsEmpty());
            const QByteArray expected = absolute ? (folder + QStringLiteral("/sub/a.dpf")).toUtf8() : "sub/a.dpf";
            QVERIFY(ReadFile(cfg.FileName()).contains("projectFile=\"" + expected + "\""));
        }
    }

    void failedSaveLeavesTheFileSystem()
    {
        const QString folder = Folder(QStringLiteral("failedsave"));
        HalvernCfg cfg;
        cfg.SetFileName(folder + QStringLiteral("/missing/p.hvn"));
        const ZarRes res = cfg.Save();
        QCOMPARE(res.Codes(), QList<quint32>{0x83001001});
        QCOMPARE(res.Entry(0).text, QStringLiteral("Failed to open project file '%1'.").arg(cfg.FileName()));
        QVERIFY(!QFile::exists(folder + QStringLiteral("/missing")));

        // A project name taken by a folder: refused, and nothing is left
        // beside it.
        const QString taken = folder + QStringLiteral("/taken.hvn");
        QDir().mkpath(taken);
        cfg.SetFileName(taken);
        QCOMPARE(cfg.Save().Codes(), QList<quint32>{0x83001001});
        QVERIFY(QFileInfo(taken).isDir());
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"taken.hvn"});
    }

    void missingFile()
    {
        HalvernCfg cfg;
        cfg.SetFileName(Folder(QStringLiteral("none")) + QStringLiteral("/absent.hvn"));
        QCOMPARE(cfg.Load().Codes(), QList<quint32>{0x83001001});
    }

    void names_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("modeName");
        QTest::addColumn<QString>("modeText");
        QTest::addColumn<QString>("user");
        QTest::newRow("undefined") << 0 << "Drune" << "Undefined" << "";
        QTest::newRow("drune") << 1 << "Drune" << "Drune" << "admin";
        QTest::newRow("probe") << 2 << "Probe" << "Probe" << "user";
        QTest::newRow("other") << 3 << "" << "" << "";
    }
    void names()
    {
        QFETCH(int, mode);
        QFETCH(QString, modeName);
        QFETCH(QString, modeText);
        QFETCH(QString, user);
        HalvernCfg cfg;
        cfg.SetMode(mode);
        QCOMPARE(cfg.ModeName(), modeName);
        QCOMPARE(cfg.ModeText(), modeText);
        QCOMPARE(cfg.LoginUser(), user);
        QCOMPARE(cfg.IsProbeMode(), mode == 2);
    }

    void htmlFileName_data()
    {
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("html");
        QTest::newRow("last dot") << "C:/p/run.final.hvn" << "C:/p/run.final.html";
        QTest::newRow("no dot") << "/p/run" << "/p/run.html";
        QTest::newRow("no project file, no log file") << "" << "";
    }
    void htmlFileName()
    {
        QFETCH(QString, project);
        QFETCH(QString, html);
        HalvernCfg cfg;
        cfg.SetFileName(project);
        QCOMPARE(cfg.HtmlFileName(), html);
    }

    void passwordsComeOnlyFromThePrivateStore()
    {
        HalvernCfg cfg;
        cfg.SetMode(HalvernCfg::Drune);
        QVERIFY(cfg.LoginPassword().isEmpty());
        ZarRes res = cfg.CheckLoginPassword();
        QCOMPARE(res.Codes(), QList<quint32>{0x83001020});
        // The message says where a user enters it.
        QVERIFY(res.Entry(0).text.contains(QLatin1String("Tools > Select User")));
        QCOMPARE(cfg.LoginUser(), QStringLiteral("admin"));

        QVERIFY(HAccountStore::WritePassword(HalvernCfg::Drune, QStringLiteral("s3cret")));
        QCOMPARE(cfg.LoginPassword(), QStringLiteral("s3cret"));
        QVERIFY(cfg.CheckLoginPassword().IsEmpty());
        const QString path = HAccountStore::FilePath();
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                          QFile::WriteOther | QFile::ExeOther;
        QVERIFY(QFile::permissions(path) & QFile::ReadOwner);
        QVERIFY(!(QFile::permissions(path) & others));
        // Not in the program's ordinary settings.
        QVERIFY(!ReadFile(MakeHalvernSettings()->fileName()).contains("s3cret"));

        // The other mode has its own, still unset.
        cfg.SetMode(HalvernCfg::Probe);
        QVERIFY(cfg.CheckLoginPassword().HasCode(0x83001020));

        // A store someone made readable to others is made private on use.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
        cfg.SetMode(HalvernCfg::Drune);
        QCOMPARE(cfg.LoginPassword(), QStringLiteral("s3cret"));
        QVERIFY(!(QFile::permissions(path) & (QFile::ReadOther | QFile::ReadGroup)));

        // A user name of one's own goes with the password; the other mode
        // keeps its default account.
        QVERIFY(HAccountStore::WriteAccount(HalvernCfg::Drune, QStringLiteral(" operator "), QStringLiteral("pw 2")));
        QCOMPARE(cfg.LoginUser(), QStringLiteral("operator"));
        QCOMPARE(cfg.LoginPassword(), QStringLiteral("pw 2"));
        cfg.SetMode(HalvernCfg::Probe);
        QCOMPARE(cfg.LoginUser(), QStringLiteral("user"));
        // No account without a user name, and none for an undefined mode.
        QVERIFY(!HAccountStore::WriteAccount(HalvernCfg::Drune, QStringLiteral(" "), QStringLiteral("x")));
        QVERIFY(!HAccountStore::WriteAccount(HalvernCfg::Undefined, QStringLiteral("u"), QStringLiteral("x")));
        cfg.SetMode(HalvernCfg::Drune);
        QCOMPARE(cfg.LoginPassword(), QStringLiteral("pw 2"));
        QVERIFY(!(QFile::permissions(path) & others));
    }
};

ZAR_TEST(HalvernCfgTest)
#include "tst_halverncfg.moc"
