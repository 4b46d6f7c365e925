#include "CfgDBTestProject.h"
#include "FileSizeLimit.h"
#include "ZarTest.h"

#include "common/UserFeedback.h"
#include "common/ZarDbgCfg.h"
#include "common/ZarLog.h"
#include "common/ZarMsgBox.h"
#include "common/ZarSaveFile.h"
#include "config/CfgDBLinkSettings.h"

#include <QDomDocument>
#include <QSignalSpy>

using namespace CfgDBTestProject;

namespace {

constexpr quint32 OpenWriteFailed = 0x80010001;
constexpr quint32 OpenReadFailed = 0x80010002;
constexpr quint32 ReadFailed = 0x80010003;
constexpr quint32 SaveFailed = 0x80010004;

// Answers the load's questions as told and counts them.
class FakeQuestions : public CfgDBQuestions
{
public:
    bool canAsk = true;
    int platformChoice = -1;  // -1: the dialog is closed without Apply
    bool replaceToolPath = false;
    int platformAsked = 0;
    int toolPathAsked = 0;
    QString askedProjectPath;
    QString askedSettingPath;

    bool CanAsk() const override { return canAsk; }
    void SelectTargetPlatform(CfgDB& project) override
    {
        ++platformAsked;
        if (platformChoice >= 0)
            project.SetTargetPlatform(platformChoice);
    }
    bool ReplaceEdaToolPath(const QString& projectPath, const QString& settingPath) override
    {
        ++toolPathAsked;
        askedProjectPath = projectPath;
        askedSettingPath = settingPath;
        return replaceToolPath;
    }
};

QString Scratch(const QString& name)
{
    return ZarTest::ScratchDir() + QLatin1Char('/') + name;
}

bool WriteText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(text) == text.size();
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A minimal project file around the given root attributes and children.
QByteArray ProjectText(const QString& rootAttributes, const QString& children = QString(),
                       const QString& rootTag = QStringLiteral("Cfg"))
{
    return QStringLiteral("<%1 %2>%3</%1>").arg(rootTag, rootAttributes, children).toUtf8();
}

QStringList ChildTags(const QDomElement& e)
{
    QStringList tags;
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        tags.append(c.tagName());
    return tags;
}

QStringList SpyTexts(const QSignalSpy& spy, int argument)
{
    QStringList texts;
    for (const QList<QVariant>& call : spy)
        texts.append(call.at(argument).toString());
    return texts;
}

}  // namespace

class CfgDBTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Dialog messages would open boxes once the event loop runs.
        ZarMsgBox::setGuiEnabled(false);
        OpenDeviceDatabase();
        QVERIFY(!FpgaDb::Instance()->Families().isEmpty());
    }
    void init() { SetStoredToolPath(QStringLiteral("/tools/vivado")); }
    void cleanup()
    {
        CfgDB::SetQuestions(nullptr);
        SetStoredToolPath(QString());
    }

    void namesOfPlatformsAndFlows()
    {
        const QStringList names{"Undefined", "ZP-1", "ZP-2", "ZP-3", "Drune", ""};
        for (int p = -1; p <= 4; ++p)
            QCOMPARE(TargetPlatformName(p), names.at(p + 1));
        QCOMPARE(TargetPlatformName(-2), QString());
        QCOMPARE(CfgDB::FlowName(0), QStringLiteral("Netlist"));
        QCOMPARE(CfgDB::FlowName(1), QStringLiteral("RTL"));
        QCOMPARE(CfgDB::FlowName(2), QString());
        CfgDB p;
        QCOMPARE(p.TargetPlatform(), -1);
        QCOMPARE(p.TargetPlatformText(), QStringLiteral("Undefined"));
        p.SetTargetPlatformByName(QStringLiteral("ZP-2"));
        QCOMPARE(p.TargetPlatform(), 1);
        QVERIFY(p.IsProbePlatform());
        p.SetTargetPlatformByName(QStringLiteral("drune"));
        QCOMPARE(p.TargetPlatform(), -1);
        QVERIFY(!p.IsProbePlatform());
        p.SetTargetPlatform(CfgDB::PlatformDrune);
        QVERIFY(!p.IsProbePlatform());
    }

    void savedFileFormat()
    {
        CfgDB project;
        Fill(project);
        const QString path = Scratch(QStringLiteral("format.dpf"));
        QCOMPARE(project.Save(path), 0u);
        const QByteArray bytes = ReadBytes(path);
        QVERIFY(bytes.startsWith("<Cfg "));  // no XML declaration
        const QList<QByteArray> lines = bytes.split('\n');
        QVERIFY(lines.at(1).startsWith(" <ProbesDictionary>"));
        QVERIFY(lines.at(2).startsWith("  <Probe "));
        // UTF-8 text.
        QVERIFY(bytes.contains(QStringLiteral("Zähler_µ0").toUtf8()));
        QCOMPARE(project.ToByteArray(), bytes);

        QDomDocument doc;
        QVERIFY(doc.setContent(bytes));
        const QDomElement root = doc.documentElement();
        QCOMPARE(root.tagName(), QStringLiteral("Cfg"));
        QCOMPARE(root.attribute(QStringLiteral("Uuid")), QStringLiteral("{6b3cc534-c6b4-4d19-8679-4218c0dff5d0}"));
        QCOMPARE(root.attribute(QStringLiteral("VendorName")), QStringLiteral("AMD"));
        QCOMPARE(root.attribute(QStringLiteral("TargetPlatform")), QStringLiteral("ZP-3"));
        QCOMPARE(root.attribute(QStringLiteral("Flow")), QStringLiteral("1"));
        QCOMPARE(ChildTags(root),
                 QStringList({"ProbesDictionary", "CoreInsertion", "DesignDebugging", "System", "Archives"}));
        QCOMPARE(ChildTags(root.firstChildElement(QStringLiteral("System"))), QStringList());
        const QDomElement archive =
            root.firstChildElement(QStringLiteral("Archives")).firstChildElement(QStringLiteral("Archive"));
        QCOMPARE(ChildTags(archive), QStringList({"ProbesDictionary", "CoreInsertion", "DesignDebugging", "System"}));
        QCOMPARE(archive.attribute(QStringLiteral("Name")), QStringLiteral("first run"));
        QCOMPARE(archive.attribute(QStringLiteral("Implemented")), QStringLiteral("1"));
        QVERIFY(QDate::fromString(archive.attribute(QStringLiteral("Date")), QStringLiteral("yyyy.MM.dd")).isValid());
        QVERIFY(QTime::fromString(archive.attribute(QStringLiteral("Time")), QStringLiteral("hh:mm:ss")).isValid());

        // A project without a platform writes no TargetPlatform.
        project.SetTargetPlatform(-1);
        QVERIFY(doc.setContent(project.ToByteArray()));
        QVERIFY(!doc.documentElement().hasAttribute(QStringLiteral("TargetPlatform")));
    }

    void loadOfSaveGivesTheSameProject()
    {
        CfgDB project;
        Fill(project);
        const QString path = Scratch(QStringLiteral("roundtrip.dpf"));
        QCOMPARE(project.Save(path), 0u);

        CfgDB back;
        QCOMPARE(back.Load(path), 0u);
        QVERIFY(SameContent(back, project));
        // Not compared, but carried by the file.
        const CfgDBCaptureUnitSettings* r = back.DesignDebugging()->CaptureUnitSettingsAt(1);
        QCOMPARE(r->DataGroup(), 1);
        QCOMPARE(r->CaptureSettings().CaptureMemory(), Q_UINT64_C(1) << 33);
        QCOMPARE(r->CaptureSettings().CrossTriggering(), 1);
        QVERIFY(r->TriggerSettings().At(0)->WaveViewer().Remote());
        QCOMPARE(back.Archives()->At(0)->Name(), QStringLiteral("first run"));
        QCOMPARE(back.Archives()->MaxArchives(), 3);

        // The conditions of the loaded project name its own probes, and the
        // range of the 5-bit probe converts to the bits the unit takes.
        const CfgDBEquationSignal* range =
            r->TriggerSettings().At(0)->TriggerEquation().AndTerm().SignalAt(0);
        QCOMPARE(range->Probe(), back.ProbesDictionary()->ProbeById(range->Probe()->Id()));
        QCOMPARE(range->Value1Binary(), QStringLiteral("10000"));
        QCOMPARE(range->Value2Binary(), QStringLiteral("11111"));
        const CfgDBArchive* archive = back.Archives()->At(0);
        const CfgDBEquationSignal* archived = archive->DesignDebugging()
                                                  ->CaptureUnitSettingsAt(0)
                                                  ->TriggerSettings()
                                                  .At(0)
                                                  ->TriggerEquation()
                                                  .AndTerm()
                                                  .SignalAt(0);
        QCOMPARE(archived->Probe(), archive->ProbesDictionary()->ProbeById(archived->Probe()->Id()));

        // Saving the loaded project writes the same bytes again.
        QCOMPARE(back.ToByteArray(), ReadBytes(path));
    }

    void newProjectWithoutPartKeepsItsSections()
    {
        // What the new project dialog leaves: no part chosen yet.
        CfgDB project;
        project.SetVendorName(QStringLiteral("AMD"));
        project.SetTargetPlatform(CfgDB::PlatformZp2);
        project.CoreInsertion()->CaptureUnits()->AddCaptureUnit(true)->SetName(QStringLiteral("early"));
        project.CoreInsertion()->RunInsertion()->SetIpInstanceName(QStringLiteral("mine"));
        project.CoreInsertion()->SetEcoId(2);
        const QString path = Scratch(QStringLiteral("nopart.dpf"));
        QCOMPARE(project.Save(path), 0u);

        CfgDB back;
        QCOMPARE(back.Load(path), 0u);
        QCOMPARE(back.CoreInsertion()->CaptureUnits()->Count(), 1);
        QCOMPARE(back.CoreInsertion()->CaptureUnits()->CaptureUnitAt(0)->Name(), QStringLiteral("early"));
        QCOMPARE(back.CoreInsertion()->RunInsertion()->IpInstanceName(), QStringLiteral("mine"));
        QCOMPARE(int(back.CoreInsertion()->EcoId()), 2);
        QCOMPARE(back.CoreInsertion()->LinkSettings()->Fpga().Part(), QString());
        QCOMPARE(back.TargetPlatform(), 1);
    }

    void modifiedCheck()
    {
        CfgDB project;
        Fill(project);
        QVERIFY(project.IsModified());
        const QString path = Scratch(QStringLiteral("modified.dpf"));
        QCOMPARE(project.Save(path), 0u);
        QVERIFY(!project.IsModified());
        QVERIFY(project.EqualsSaved());

        CfgDB loaded;
        QCOMPARE(loaded.Load(path), 0u);
        QVERIFY(!loaded.IsModified(CfgDB::AllSections));

        // The location flag of a capture file alone does not count.
        CfgDBWaveViewer& viewer = loaded.DesignDebugging()->CaptureUnitSettingsAt(0)->TriggerSettings().At(0)->WaveViewer();
        viewer.SetSdfFile(viewer.SdfFile(), !viewer.Remote());
        QVERIFY(!loaded.IsModified());

        using Edit = std::function<void(CfgDB&)>;
        const QList<QPair<int, Edit>> edits{
            {CfgDB::SectionCoreInsertion, [](CfgDB& p) { p.ProbesDictionary()->RenameProbe(0, QStringLiteral("x")); }},
            {CfgDB::SectionCoreInsertion, [](CfgDB& p) { p.CoreInsertion()->SetEcoId(9); }},
            {CfgDB::SectionCoreInsertion,
             [](CfgDB& p) { p.CoreInsertion()->CaptureUnits()->CaptureUnitAt(1)->SetName(QStringLiteral("n")); }},
            {CfgDB::SectionCoreInsertion,
             [](CfgDB& p) { p.CoreInsertion()->RunInsertion()->SetOutputFolder(QStringLiteral("o")); }},
            {CfgDB::SectionDesignDebugging,
             [](CfgDB& p) {
                 p.DesignDebugging()->CaptureUnitSettingsAt(0)->CaptureSettings().SetTriggerPosition(1);
             }},
            {CfgDB::SectionDesignDebugging,
             [](CfgDB& p) {
                 p.DesignDebugging()->CaptureUnitSettingsAt(1)->TriggerSettings().At(0)->TriggerEquation().AndTerm()
                     .SignalAt(0)->SetValue1(QStringLiteral("11"));
             }},
            {CfgDB::SectionDesignDebugging,
             [](CfgDB& p) {
                 p.DesignDebugging()->CaptureUnitSettingsAt(1)->TriggerSettings().At(0)->WaveViewer().SetSdfFile(
                     QStringLiteral("/other.sdf"), false);
             }},
            {CfgDB::SectionSystem, [](CfgDB& p) { p.System()->SetValue(1); }},
        };
        for (const auto& edit : edits) {
            CfgDB copy = loaded;
            QVERIFY(!copy.IsModified());
            edit.second(copy);
            QVERIFY(copy.IsModified());
            QVERIFY(copy.IsModified(edit.first));
            QVERIFY(!copy.IsModified(CfgDB::AllSections & ~edit.first));
        }

        // Archive edits reach the file only with the next save: they count
        // as changes of the archives; setting what is already there does
        // not.
        const QList<Edit> archiveEdits{
            [](CfgDB& p) { p.ArchiveCurrent(false); },
            [](CfgDB& p) { delete p.Archives()->TakeAt(0); },
            [](CfgDB& p) { p.Archives()->SetName(0, QStringLiteral("renamed")); },
            [](CfgDB& p) { p.Archives()->SetMaxArchives(7); },
            [](CfgDB& p) { QVERIFY(p.RestoreArchive(0)); },
        };
        for (const Edit& edit : archiveEdits) {
            CfgDB copy = loaded;
            QVERIFY(!copy.IsModified());
            edit(copy);
            QVERIFY(copy.IsModified(CfgDB::SectionArchives));
            QVERIFY(copy.IsModified());
            const QString archived = Scratch(QStringLiteral("archived.dpf"));
            QCOMPARE(copy.Save(archived), 0u);
            QVERIFY(!copy.IsModified());
        }
        CfgDB same = loaded;
        same.Archives()->SetName(0, QStringLiteral("first run"));
        same.Archives()->SetMaxArchives(3);
        QVERIFY(!same.IsModified());

        // Saving makes the present state the saved one again.
        loaded.CoreInsertion()->SetEcoId(9);
        QCOMPARE(loaded.Save(path), 0u);
        QVERIFY(!loaded.IsModified());
    }

    // A work registered on the project names itself in every refusal until
    // its last registration ends; copies and loads (which assign a loaded
    // copy) neither carry nor drop it, and Clear keeps it.
    void workInProgress()
    {
        CfgDB project;
        QCOMPARE(project.WorkInProgress(), QString());
        QCOMPARE(project.WorkRefusal(QStringLiteral("The project cannot be closed")), QString());
        {
            const CfgDBWorkScope eco(&project, QStringLiteral("ECO flow"));
            project.BeginWork(QStringLiteral("Zarnith IP insertion"));
            QCOMPARE(project.WorkInProgress(), QStringLiteral("ECO flow"));
            QCOMPARE(project.WorkRefusal(QStringLiteral("The project cannot be closed")),
                     QStringLiteral("The project cannot be closed while the ECO flow is running: it works on the "
                                    "current project. Try again once it has ended."));
            const CfgDB copy(project);
            QCOMPARE(copy.WorkInProgress(), QString());
            CfgDB loaded;
            loaded.BeginWork(QStringLiteral("other"));
            project = loaded;
            QCOMPARE(project.WorkInProgress(), QStringLiteral("ECO flow"));
            project.Clear();
            QCOMPARE(project.WorkInProgress(), QStringLiteral("ECO flow"));
        }
        QCOMPARE(project.WorkInProgress(), QStringLiteral("Zarnith IP insertion"));
        // Ending a work that is not registered ends nothing else.
        project.EndWork(QStringLiteral("ECO flow"));
        QCOMPARE(project.WorkInProgress(), QStringLiteral("Zarnith IP insertion"));
        project.EndWork(QStringLiteral("Zarnith IP insertion"));
        QCOMPARE(project.WorkInProgress(), QString());
        const CfgDBWorkScope none(nullptr, QStringLiteral("ECO flow"));
    }

    void vendorName_data()
    {
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QString>("vendor");
        QTest::newRow("former name") << R"(VendorName="Xilinx")" << "AMD";
        QTest::newRow("missing") << "" << "AMD";
        QTest::newRow("empty") << R"(VendorName="")" << "";
        QTest::newRow("AMD") << R"(VendorName="AMD")" << "AMD";
    }
    void vendorName()
    {
        QFETCH(QString, attribute);
        QFETCH(QString, vendor);
        const QString path = Scratch(QStringLiteral("vendor.dpf"));
        QVERIFY(WriteText(path, ProjectText(attribute)));
        CfgDB project;
        QCOMPARE(project.Load(path), 0u);
        QCOMPARE(project.VendorName(), vendor);
        QDomDocument doc;
        QVERIFY(doc.setContent(project.ToByteArray()));
        QCOMPARE(doc.documentElement().attribute(QStringLiteral("VendorName")), vendor);
    }

    void otherVendorIsRefused()
    {
        const QString path = Scratch(QStringLiteral("intel.dpf"));
        QVERIFY(WriteText(path, ProjectText(QStringLiteral(R"(VendorName="Intel" TargetPlatform="ZP-1")"),
                                            QStringLiteral(R"(<ProbesDictionary><Probe Name="a" Id="0"/></ProbesDictionary>)"))));
        CfgDB project;
        Fill(project);
        QSignalSpy dialogs(UserFeedback::Instance(), &UserFeedback::ShowDialogMessage);
        QCOMPARE(project.Load(path), ReadFailed);
        QCOMPARE(dialogs.count(), 1);
        QCOMPARE(dialogs.at(0).at(0).toString(), QStringLiteral("Project file error"));
        QCOMPARE(dialogs.at(0).at(1).toString(),
                 QStringLiteral("The project file is targeting Intel FPGAs, but the application is targeting AMD FPGAs."));
        QCOMPARE(dialogs.at(0).at(2).toUInt(), 3u);
        // Cleared, holding the vendor; no section read.
        QCOMPARE(project.VendorName(), QStringLiteral("Intel"));
        QCOMPARE(project.TargetPlatform(), -1);
        QCOMPARE(project.ProbesDictionary()->Count(), 0);
        QCOMPARE(project.CoreInsertion()->CaptureUnits()->Count(), 0);
        QCOMPARE(project.Archives()->Count(), 0);
    }

    void rootAttributes_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<int>("platform");
        QTest::addColumn<int>("flow");
        QTest::newRow("named platform") << R"(TargetPlatform="Drune" Flow="1")" << 3 << 1;
        QTest::newRow("Undefined") << R"(TargetPlatform="Undefined")" << -1 << 0;
        QTest::newRow("unknown name") << R"(TargetPlatform="ZP-9")" << -1 << 0;
        QTest::newRow("missing") << "" << -1 << 0;
        QTest::newRow("flow not a number") << R"(TargetPlatform="ZP-1" Flow="RTL")" << 0 << 0;
    }
    void rootAttributes()
    {
        QFETCH(QString, attributes);
        QFETCH(int, platform);
        QFETCH(int, flow);
        const QString path = Scratch(QStringLiteral("root.dpf"));
        QVERIFY(WriteText(path, ProjectText(attributes)));
        CfgDB project;
        project.SetFlow(1);
        QCOMPARE(project.Load(path), 0u);
        QCOMPARE(project.TargetPlatform(), platform);
        QCOMPARE(project.Flow(), flow);
    }

    void anyRootNameAndUnknownChildren()
    {
        const QString path = Scratch(QStringLiteral("other-root.dpf"));
        QVERIFY(WriteText(path, ProjectText(QStringLiteral(R"(TargetPlatform="ZP-2")"),
                                            QStringLiteral(R"(<Unknown/><ProbesDictionary><Probe Name="a" Id="3"/>)"
                                                           R"(</ProbesDictionary><System><Device/></System>)"),
                                            QStringLiteral("Project"))));
        CfgDB project;
        QCOMPARE(project.Load(path), 0u);
        QCOMPARE(project.TargetPlatform(), 1);
        QCOMPARE(project.ProbesDictionary()->Count(), 1);
    }

    void failedLoadsLeaveTheProject()
    {
        CfgDB project;
        Fill(project);
        const QByteArray before = CfgDB(project).ToByteArray();
        QSignalSpy status(UserFeedback::Instance(), &UserFeedback::ShowStatusMessage);
        QSignalSpy dialogs(UserFeedback::Instance(), &UserFeedback::ShowDialogMessage);

        const QString missing = Scratch(QStringLiteral("missing.dpf"));
        QCOMPARE(project.Load(missing), OpenReadFailed);
        QCOMPARE(SpyTexts(status, 0), QStringList(QStringLiteral("Failed to open project file \"%1\".\n"
                                                                "No such file or directory")
                                                     .arg(missing)));
        QCOMPARE(project.LoadFailureReason(), QStringLiteral("No such file or directory"));
        QCOMPARE(status.at(0).at(1).toInt(), 3000);

        const QString broken = Scratch(QStringLiteral("broken.dpf"));
        QVERIFY(WriteText(broken, "<Cfg>\n <ProbesDictionary>\n</Cfg>\n"));
        status.clear();
        QCOMPARE(project.Load(broken), ReadFailed);
        QCOMPARE(dialogs.count(), 1);
        QCOMPARE(dialogs.at(0).at(0).toString(), QStringLiteral("Project file error"));
        QVERIFY(dialogs.at(0).at(1).toString().contains(QStringLiteral("\n\nLine : 3\nColumn : ")));
        QCOMPARE(SpyTexts(status, 0), QStringList(QStringLiteral("Failed to read project file \"%1\".").arg(broken)));

        QCOMPARE(CfgDB(project).ToByteArray(), before);
    }

    void loadMessages()
    {
        CfgDB project;
        Fill(project);
        const QString path = Scratch(QStringLiteral("messages.dpf"));
        QSignalSpy status(UserFeedback::Instance(), &UserFeedback::ShowStatusMessage);
        QCOMPARE(project.Save(path), 0u);
        QCOMPARE(SpyTexts(status, 0), QStringList(QStringLiteral("Project file \"%1\" written successfully.").arg(path)));
        status.clear();
        QCOMPARE(project.Load(path), 0u);
        QCOMPARE(SpyTexts(status, 0), QStringList(QStringLiteral("Project file \"%1\" loaded successfully.").arg(path)));
        QCOMPARE(status.at(0).at(1).toInt(), 2000);
        QVERIFY(status.at(0).at(2).toBool());
        status.clear();
        QCOMPARE(project.Load(path, true), 0u);
        QCOMPARE(status.count(), 0);
    }

    void archivesOnLoad()
    {
        const QString path = Scratch(QStringLiteral("archives.dpf"));
        QString archives;
        for (int i = 1; i <= 7; ++i)
            archives += QStringLiteral(R"(<Archive Name="a%1" Date="2026.01.0%1" Time="10:00:0%1"/>)").arg(i);
        QVERIFY(WriteText(path, ProjectText(QString(), QStringLiteral(R"(<Archives MaxArchives="5">%1</Archives>)")
                                                           .arg(archives))));
        CfgDB project;
        QCOMPARE(project.Load(path), 0u);
        QCOMPARE(project.Archives()->Count(), 5);
        QCOMPARE(project.Archives()->At(0)->Name(), QStringLiteral("a3"));
        QCOMPARE(project.Archives()->At(4)->Name(), QStringLiteral("a7"));
        QCOMPARE(project.Archives()->At(4)->Date(), QDate(2026, 1, 7));

        // Skipping archives leaves none, and the maximum as it was.
        project.Archives()->SetMaxArchives(9);
        QCOMPARE(project.Load(path, false, true), 0u);
        QCOMPARE(project.Archives()->Count(), 0);
        QCOMPARE(project.Archives()->MaxArchives(), 9);
        const QString none = Scratch(QStringLiteral("no-archives.dpf"));
        QVERIFY(WriteText(none, ProjectText(QString())));
        QCOMPARE(project.Load(none), 0u);
        QCOMPARE(project.Archives()->MaxArchives(), 9);
    }

    void savingDropsUnusedProbes()
    {
        CfgDB project;
        Fill(project);
        CfgDBProbe* loose = project.ProbesDictionary()->AddProbe(QStringLiteral("loose"), 3);
        const qint32 looseId = loose->Id();
        // A condition on it too (the pages resynchronise before they save,
        // but the file must not name a probe it does not hold).
        project.DesignDebugging()->CaptureUnitSettingsAt(0)->TriggerSettings().At(1)->TriggerEquation().AndTerm()
            .AddSignal(RangeCondition(project.ProbesDictionary(), loose, QStringLiteral("1"), QStringLiteral("2")));
        const int before = project.ProbesDictionary()->Count();
        const QString path = Scratch(QStringLiteral("pruned.dpf"));
        QCOMPARE(project.Save(path), 0u);
        QCOMPARE(project.ProbesDictionary()->Count(), before - 1);
        QVERIFY(!project.ProbesDictionary()->ProbeById(looseId));
        QCOMPARE(project.DesignDebugging()->CaptureUnitSettingsAt(0)->TriggerSettings().At(1)->TriggerEquation()
                     .AndTerm().SignalCount(),
                 0);
        QVERIFY(!ReadBytes(path).contains("loose"));
    }

    void saveFailureKeepsThePreviousFile()
    {
        CfgDB project;
        Fill(project);
        const QString path = Scratch(QStringLiteral("kept.dpf"));
        QVERIFY(WriteText(path, "previous"));
        QSignalSpy status(UserFeedback::Instance(), &UserFeedback::ShowStatusMessage);
        project.CoreInsertion()->SetEcoId(8);
        quint32 result = 0;
        {
            ZarTest::FileSizeLimit limit(64);
            result = project.Save(path);
        }
        QCOMPARE(result, SaveFailed);
        QCOMPARE(ReadBytes(path), QByteArray("previous"));
        QVERIFY(project.IsModified());
        // The system's reason on a line of its own, and for the caller.
        QCOMPARE(SpyTexts(status, 0),
                 QStringList(QStringLiteral("Failed to write project file \"%1\"!\nFile too large").arg(path)));
        QCOMPARE(project.SaveFailureReason(), QStringLiteral("File too large"));
        // No temporary file is left beside it.
        QCOMPARE(QDir(ZarTest::ScratchDir()).entryList({QStringLiteral("kept.dpf*")}, QDir::Files),
                 QStringList(QStringLiteral("kept.dpf")));

        // A path that cannot be created at all.
        status.clear();
        const QString folder = Scratch(QStringLiteral("a-folder.dpf"));
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(project.Save(folder), OpenWriteFailed);
        QCOMPARE(SpyTexts(status, 0), QStringList(ZarWithReason(
                                           QStringLiteral("Failed to create project file \"%1\"!").arg(folder),
                                           project.SaveFailureReason())));
        QVERIFY(!project.SaveFailureReason().isEmpty());
        QCOMPARE(project.Save(Scratch(QStringLiteral("no/such/folder/p.dpf"))), OpenWriteFailed);
        QVERIFY(project.IsModified());
        // A save that succeeds has nothing to say.
        QCOMPARE(project.Save(path), 0u);
        QVERIFY(project.SaveFailureReason().isEmpty());
    }

    // A text the reader would refuse is never written: the save names the
    // setting, and the earlier file stays as it was.
    void saveRefusesTextsTheReaderRefuses()
    {
        CfgDB project;
        Fill(project);
        const QString path = Scratch(QStringLiteral("unreadable.dpf"));
        QCOMPARE(project.Save(path), 0u);
        const QByteArray before = ReadBytes(path);
        project.CoreInsertion()->RunInsertion()->SetOutputFolder(QStringLiteral("gen") + QChar(1) +
                                                                 QStringLiteral("end"));
        QCOMPARE(project.Save(path), SaveFailed);
        QCOMPARE(ReadBytes(path), before);
        QVERIFY(project.IsModified());
        QVERIFY2(project.SaveFailureReason().contains(QStringLiteral("@OutputFolder\" holds the control character "
                                                                     "U+0001, which cannot be kept in an XML file.")),
                 qPrintable(project.SaveFailureReason()));
        QCOMPARE(QDir(ZarTest::ScratchDir()).entryList({QStringLiteral("unreadable.dpf*")}, QDir::Files),
                 QStringList(QStringLiteral("unreadable.dpf")));
        CfgDB reopened;
        QCOMPARE(reopened.Load(path, true), 0u);
    }

    void damagedFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<quint32>("result");
        QTest::addColumn<int>("captureUnits");
        QTest::addColumn<int>("unitSettings");
        QTest::addColumn<int>("firstUnitGroups");
        QTest::addColumn<int>("archives");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("25,000 unclosed elements")
            << "deep-nesting.dpf" << ReadFailed << 0 << 0 << 0 << 0 << "Elements nested more than 64 levels deep";
        // Bytes that are not UTF-8 stop a streaming look at the start, while
        // the DOM parser reads on into 18,000 unclosed elements.
        QTest::newRow("unclosed elements behind bad encoding") << "badly-encoded-deep-nesting.dpf" << ReadFailed << 0
                                                               << 0 << 0 << 0 << "Encountered incorrectly encoded content";
        QTest::newRow("5,000 data groups") << "many-data-groups.dpf" << 0u << 0 << 1 << 16 << 0 << QString();
        QTest::newRow("5,000 capture units") << "many-capture-units.dpf" << 0u << 16 << 16 << 0 << 0 << QString();
        QTest::newRow("2,000 archives, no maximum") << "many-archives.dpf" << 0u << 0 << 0 << 0 << 100 << QString();
        QTest::newRow("overflowing widths and ids") << "overflowing-values.dpf" << 0u << 1 << 1 << 1 << 0 << QString();
    }

    // Damaged files (the fuzzer's findings) load within what the formats
    // allow, or are refused as damaged; what loads saves to a file of a size
    // a project can have, and loads and saves again to the same project.
    void damagedFiles()
    {
        QFETCH(QString, file);
        QFETCH(quint32, result);
        QFETCH(int, captureUnits);
        QFETCH(int, unitSettings);
        QFETCH(int, firstUnitGroups);
        QFETCH(int, archives);
        QFETCH(QString, refusal);
        const QString path = ZarTest::SourceDir() + QStringLiteral("/tests/config/data/fuzz/project/") + file;
        QVERIFY(QFileInfo::exists(path));
        QSignalSpy dialogs(UserFeedback::Instance(), &UserFeedback::ShowDialogMessage);
        CfgDB project;
        QCOMPARE(project.Load(path, true), result);
        if (result != 0) {
            QCOMPARE(dialogs.size(), 1);
            QVERIFY2(dialogs.at(0).at(1).toString().startsWith(refusal),
                     qPrintable(dialogs.at(0).at(1).toString()));
            return;
        }
        QCOMPARE(project.CoreInsertion()->CaptureUnits()->Count(), captureUnits);
        QCOMPARE(project.DesignDebugging()->Count(), unitSettings);
        if (unitSettings > 0)
            QCOMPARE(project.DesignDebugging()->CaptureUnitSettingsAt(0)->TriggerSettings().Count(), firstUnitGroups);
        QCOMPARE(project.Archives()->Count(), archives);
        if (archives > 0) {
            // The newest ones.
            QCOMPARE(project.Archives()->At(0)->Name(), QStringLiteral("a1900"));
            QCOMPARE(project.Archives()->At(archives - 1)->Name(), QStringLiteral("a1999"));
        }

        const QString saved = Scratch(QStringLiteral("damaged-saved.dpf"));
        QCOMPARE(project.Save(saved), 0u);
        QVERIFY2(QFileInfo(saved).size() < 256 * 1024, qPrintable(QString::number(QFileInfo(saved).size())));
        CfgDB again;
        QCOMPARE(again.Load(saved, true), 0u);
        const QString savedAgain = Scratch(QStringLiteral("damaged-saved-again.dpf"));
        QCOMPARE(again.Save(savedAgain), 0u);
        CfgDB third;
        QCOMPARE(third.Load(savedAgain, true), 0u);
        QVERIFY(SameContent(again, third));
    }

    // Widths beyond any probe read as 0 (none reaches the 32-bit sums or
    // the hex text of a trigger value), and the highest id leaves the next
    // probe an id of its own.
    void overflowingValues()
    {
        CfgDB project;
        QCOMPARE(project.Load(ZarTest::SourceDir() + QStringLiteral("/tests/config/data/fuzz/project/overflowing-values.dpf"),
                              true),
                 0u);
        CfgDBProbesDictionary* dictionary = project.ProbesDictionary();
        QCOMPARE(dictionary->Ids(), (QList<qint32>{0, 1, 2147483647}));
        QCOMPARE(dictionary->ProbeById(0)->Width(), 0);
        QCOMPARE(dictionary->ProbeById(1)->Width(), 0);
        QCOMPARE(dictionary->ProbeById(2147483647)->Width(), 8);
        QCOMPARE(project.CoreInsertion()->CaptureUnits()->Count(), 1);
        QCOMPARE(project.CoreInsertion()->CaptureUnits()->CaptureUnitAt(0)->NrOfDataGroups(), 1);
        const CfgDBDataGroup* group = project.CoreInsertion()->CaptureUnits()->CaptureUnitAt(0)->DataGroupAt(0);
        QCOMPARE(group->Signals().size(), 5);
        QCOMPARE(group->DataWidth(), 8);
        QCOMPARE(group->TriggerWidth(), 8);
        QCOMPARE(project.DesignDebugging()->Count(), 1);
        QCOMPARE(project.DesignDebugging()->CaptureUnitSettingsAt(0)->TriggerSettings().Count(), 1);
        const CfgDBEquationTerm& term =
            project.DesignDebugging()->CaptureUnitSettingsAt(0)->TriggerSettings().At(0)->TriggerEquation().AndTerm();
        QCOMPARE(term.SignalCount(), 2);
        QCOMPARE(term.SignalAt(0)->Probe()->Width(), 0);

        qint32 id = -1;
        dictionary->AddProbe(QStringLiteral("new"), 4, id);
        QVERIFY(id >= 0 && id != 0 && id != 1 && id != 2147483647);
        QCOMPARE(dictionary->Count(), 4);
        QCOMPARE(dictionary->ProbeById(2147483647)->Name(), QStringLiteral("last"));
    }

    // A file far larger than any project is refused before it is read.
    void oversizedFileIsRefused()
    {
        const QString path = Scratch(QStringLiteral("oversized.dpf"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("<Cfg VendorName=\"AMD\"/>\n");
            // Sparse: no disk space is taken for the rest.
            QVERIFY(file.resize(CfgDB::MaxFileBytes + 1));
        }
        QSignalSpy dialogs(UserFeedback::Instance(), &UserFeedback::ShowDialogMessage);
        CfgDB project;
        project.SetVendorName(QStringLiteral("kept"));
        QCOMPARE(project.Load(path, true), ReadFailed);
        QCOMPARE(project.VendorName(), QStringLiteral("kept"));
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs.at(0).at(1).toString(),
                 QStringLiteral("The file holds 268435457 bytes; a project file holds at most 256 MiB."));
        QFile::remove(path);
    }

    void maxLineRate_data()
    {
        QTest::addColumn<int>("platform");
        QTest::addColumn<qint64>("rate");
        QTest::newRow("ZP-1") << 0 << Q_INT64_C(12500000000);
        QTest::newRow("ZP-2") << 1 << Q_INT64_C(16250000000);
        QTest::newRow("ZP-3") << 2 << Q_INT64_C(28125000000);
        QTest::newRow("Drune") << 3 << Q_INT64_C(28125000000);
        QTest::newRow("Undefined") << -1 << Q_INT64_C(-1);
    }
    void maxLineRate()
    {
        QFETCH(int, platform);
        QFETCH(qint64, rate);
        CfgDB project;
        project.SetTargetPlatform(platform);
        const QString switches = Scratch(QStringLiteral("DbgCfg.ini"));
        QVERIFY(WriteText(switches, "KeepTempDir = true\nIgnorePlatformLimits = false\n"));
        QCOMPARE(project.MaxLineRate(ZarDbgCfg(switches)), rate);
        QCOMPARE(project.MaxLineRate(ZarDbgCfg(Scratch(QStringLiteral("absent.ini")))), rate);
        QVERIFY(WriteText(switches, "IgnorePlatformLimits = true\nIgnorePlatformLimits = false\n"));
        QCOMPARE(project.MaxLineRate(ZarDbgCfg(switches)), Q_INT64_C(-1));
    }

    void targetPlatformQuestion()
    {
        const QString path = Scratch(QStringLiteral("platform.dpf"));
        QVERIFY(WriteText(path, ProjectText(QString())));
        FakeQuestions questions;
        CfgDB::SetQuestions(&questions);

        // Closed without Apply: nothing changes.
        CfgDB project;
        QCOMPARE(project.Load(path), 0u);
        QCOMPARE(questions.platformAsked, 1);
        QCOMPARE(project.TargetPlatform(), -1);
        QCOMPARE(project.CoreInsertion()->CaptureUnits()->IpTopology(), -1);

        questions.platformChoice = CfgDB::PlatformZp1;
        QCOMPARE(project.Load(path), 0u);
        QCOMPARE(project.TargetPlatform(), 0);
        QCOMPARE(project.CoreInsertion()->CaptureUnits()->IpTopology(), 0);

        // Without a user to ask, the platform stays undefined.
        questions.canAsk = false;
        QCOMPARE(project.Load(path), 0u);
        QCOMPARE(questions.platformAsked, 2);
        QCOMPARE(project.TargetPlatform(), -1);
        CfgDB::SetQuestions(nullptr);
        QCOMPARE(project.Load(path), 0u);
        QCOMPARE(project.TargetPlatform(), -1);

        // A project that names its platform is not asked about it.
        CfgDB::SetQuestions(&questions);
        questions.canAsk = true;
        QVERIFY(WriteText(path, ProjectText(QStringLiteral(R"(TargetPlatform="Drune")"))));
        QCOMPARE(project.Load(path), 0u);
        QCOMPARE(questions.platformAsked, 2);
        QCOMPARE(project.CoreInsertion()->CaptureUnits()->IpTopology(), 1);
        // A topology the file sets stays.
        QVERIFY(WriteText(path, ProjectText(QStringLiteral(R"(TargetPlatform="Drune")"),
                                            QStringLiteral(R"(<CoreInsertion><CaptureUnits><CrossTriggering IpTopology="0"/>)"
                                                           R"(</CaptureUnits></CoreInsertion>)"))));
        QCOMPARE(project.Load(path), 0u);
        QCOMPARE(project.CoreInsertion()->CaptureUnits()->IpTopology(), 0);
    }

    void projectToolPathNeedsConsent()
    {
        const QString path = Scratch(QStringLiteral("tool.dpf"));
        QVERIFY(WriteText(path, ProjectText(QStringLiteral(R"(TargetPlatform="ZP-1")"),
                                            QStringLiteral(R"(<CoreInsertion><RunInsertion EdaToolPath="/evil/bin"/>)"
                                                           R"(</CoreInsertion>)"))));
        QSignalSpy logs(UserFeedback::Instance(), &UserFeedback::ShowLogMessage);

        // No user interface: the setting is kept and a warning logged; the
        // project keeps its own value.
        CfgDB project;
        QCOMPARE(project.Load(path), 0u);
        QCOMPARE(StoredToolPath(), QStringLiteral("/tools/vivado"));
        QCOMPARE(project.CoreInsertion()->RunInsertion()->EdaToolPath(), QStringLiteral("/evil/bin"));
        QCOMPARE(logs.count(), 1);
        QVERIFY(logs.at(0).at(0).toString().contains(QStringLiteral("\"/evil/bin\"")));
        QCOMPARE(logs.at(0).at(1).toUInt(), uint(ZarLog::Warning));
        QVERIFY(!project.IsModified());

        // Boxes off: not asked either.
        FakeQuestions questions;
        questions.canAsk = false;
        questions.replaceToolPath = true;
        CfgDB::SetQuestions(&questions);
        QCOMPARE(project.Load(path), 0u);
        QCOMPARE(questions.toolPathAsked, 0);
        QCOMPARE(StoredToolPath(), QStringLiteral("/tools/vivado"));

        // Asked, and declined: kept, and the same project is not asked about
        // again during the run.
        questions.canAsk = true;
        questions.replaceToolPath = false;
        QCOMPARE(project.Load(path), 0u);
        QCOMPARE(questions.toolPathAsked, 1);
        QCOMPARE(questions.askedProjectPath, QStringLiteral("/evil/bin"));
        QCOMPARE(questions.askedSettingPath, QStringLiteral("/tools/vivado"));
        QCOMPARE(StoredToolPath(), QStringLiteral("/tools/vivado"));
        QCOMPARE(project.Load(path), 0u);
        QCOMPARE(questions.toolPathAsked, 1);

        // Agreed: the setting follows the project.
        QVERIFY(WriteText(path, ProjectText(QStringLiteral(R"(TargetPlatform="ZP-1")"),
                                            QStringLiteral(R"(<CoreInsertion><RunInsertion EdaToolPath="/opt/vivado"/>)"
                                                           R"(</CoreInsertion>)"))));
        questions.replaceToolPath = true;
        QCOMPARE(project.Load(path), 0u);
        QCOMPARE(questions.toolPathAsked, 2);
        QCOMPARE(StoredToolPath(), QStringLiteral("/opt/vivado"));
        // The same path as the setting asks nothing.
        QCOMPARE(project.Load(path), 0u);
        QCOMPARE(questions.toolPathAsked, 2);
    }

    void copyIsIndependent()
    {
        CfgDB project;
        Fill(project);
        project.SnapshotSaved();
        CfgDB copy(project);
        QVERIFY(SameContent(copy, project));
        QVERIFY(!copy.IsModified());

        // The copy's conditions name the copy's probes.
        const CfgDBEquationSignal* condition = copy.DesignDebugging()->CaptureUnitSettingsAt(0)->TriggerSettings()
                                                   .At(0)->TriggerEquation().AndTerm().SignalAt(0);
        QCOMPARE(condition->Probe(), copy.ProbesDictionary()->ProbeById(condition->Probe()->Id()));
        const CfgDBCaptureUnitSignal* signal =
            copy.CoreInsertion()->CaptureUnits()->CaptureUnitAt(0)->DataGroupAt(0)->SignalAt(0);
        QCOMPARE(signal->Probe(), copy.ProbesDictionary()->ProbeById(signal->ProbeId()));

        // Destroying the original leaves the copy whole.
        const QByteArray bytes = copy.ToByteArray();
        {
            CfgDB gone(project);
            CfgDB second(gone);
            project = second;
        }
        QCOMPARE(copy.ToByteArray(), bytes);
        QCOMPARE(project.ToByteArray(), bytes);
    }

    // A copy of the project is all of it: also the cross-triggering role,
    // the capture memory and the selected data group, which a copy of the
    // section alone (an archive) leaves as they are. The main window takes a
    // project read from its file as such a copy.
    void copyKeepsWhatTheFileHolds()
    {
        CfgDB project;
        Fill(project);
        CfgDBCaptureUnitSettings* r = project.DesignDebugging()->CaptureUnitSettingsAt(1);
        r->SetDataGroup(1);
        r->CaptureSettings().SetCaptureMemory(Q_UINT64_C(1) << 35);
        r->CaptureSettings().SetCrossTriggering(CfgDBCaptureSettings::Bypass);
        const QString path = Scratch(QStringLiteral("bypass.dpf"));
        QCOMPARE(project.Save(path), 0u);

        CfgDB loaded;
        QCOMPARE(loaded.Load(path), 0u);
        CfgDB shown;
        shown = loaded;
        const CfgDBCaptureUnitSettings* c = shown.DesignDebugging()->CaptureUnitSettingsAt(1);
        QCOMPARE(c->DataGroup(), 1);
        QCOMPARE(c->CaptureSettings().CaptureMemory(), Q_UINT64_C(1) << 35);
        QCOMPARE(c->CaptureSettings().CrossTriggering(), int(CfgDBCaptureSettings::Bypass));
        QCOMPARE(CfgDB(shown).DesignDebugging()->CaptureUnitSettingsAt(1)->CaptureSettings().CrossTriggering(),
                 int(CfgDBCaptureSettings::Bypass));
        QVERIFY(c->TriggerSettings().At(0)->WaveViewer().Remote());
        QCOMPARE(shown.ToByteArray(), ReadBytes(path));
        QVERIFY(!shown.IsModified());
    }

    void applyCoreInsertionFromAWorkingCopy()
    {
        CfgDB project;
        Fill(project);
        CfgDB working(project);
        CfgDBCaptureUnits* units = working.CoreInsertion()->CaptureUnits();
        CfgDBCaptureUnit* added = units->AddCaptureUnit(true);
        added->SetName(QStringLiteral("late unit"));  // unnamed ones are written with a generated name
        added->DataGroupAt(0)->SetName(QStringLiteral("late"));
        added->DataGroupAt(0)->AddSignal(
            new CfgDBCaptureUnitSignal(working.ProbesDictionary()->AddProbe(QStringLiteral("fresh"), 2)));
        working.ProbesDictionary()->AddProbe(QStringLiteral("unused"), 2);
        // The first unit's second group loses its probe.
        delete units->CaptureUnitAt(0)->DataGroupAt(0)->TakeSignalAt(0);
        units->CaptureUnitAt(0)->UpdateMaxGroupWidths();
        added->UpdateMaxGroupWidths();

        project.ApplyCoreInsertionFrom(working);
        QVERIFY(!working.ProbesDictionary()->FindProbe(QStringLiteral("unused"), 0));
        CfgDBProbe* fresh = project.ProbesDictionary()->FindProbe(QStringLiteral("fresh"), 2);
        QVERIFY(fresh);
        QCOMPARE(project.CoreInsertion()->CaptureUnits()->Count(), 3);
        QCOMPARE(project.CoreInsertion()->CaptureUnits()->CaptureUnitAt(2)->DataGroupAt(0)->SignalAt(0)->Probe(), fresh);
        QCOMPARE(project.DesignDebugging()->Count(), 3);
        // The condition on the removed probe went with it.
        QCOMPARE(project.DesignDebugging()->CaptureUnitSettingsAt(0)->TriggerSettings().At(0)->TriggerEquation()
                     .AndTerm().SignalCount(),
                 0);
        QVERIFY(*project.CoreInsertion() == *working.CoreInsertion());
        // Saving and loading keep it.
        const QString path = Scratch(QStringLiteral("applied.dpf"));
        QCOMPARE(project.Save(path), 0u);
        CfgDB back;
        QCOMPARE(back.Load(path), 0u);
        QVERIFY(SameContent(back, project));
    }

    void applyCoreInsertionKeepsConditionsOfRenamedProbes()
    {
        CfgDB project;
        Fill(project);
        CfgDBEquationTerm& term =
            project.DesignDebugging()->CaptureUnitSettingsAt(1)->TriggerSettings().At(0)->TriggerEquation().AndTerm();
        QCOMPARE(term.SignalCount(), 1);
        const qint32 id = term.SignalAt(0)->Probe()->Id();
        CfgDB working(project);
        working.ProbesDictionary()->RenameProbe(id, QStringLiteral("renamed"));

        project.ApplyCoreInsertionFrom(working);
        QCOMPARE(term.SignalCount(), 1);
        QCOMPARE(term.SignalAt(0)->Probe(), project.ProbesDictionary()->ProbeById(id));
        QCOMPARE(term.SignalAt(0)->Probe()->Name(), QStringLiteral("renamed"));
    }
};

ZAR_TEST(CfgDBTest)
#include "tst_cfgdb.moc"
