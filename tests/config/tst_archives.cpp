#include "CfgDBTestProject.h"
#include "CfgXmlTest.h"
#include "ZarTest.h"

#include "common/ZarMsgBox.h"
#include "config/CfgDBArchives.h"
#include "config/CfgDBSystem.h"

using namespace CfgDBTestProject;

namespace {

QString Scratch(const QString& name)
{
    return ZarTest::ScratchDir() + QLatin1Char('/') + name;
}

int ReadArchives(CfgDBArchives& archives, const QString& xml)
{
    QDomDocument doc;
    return archives.ReadXml(CfgXmlTest::Element(doc, xml, QStringLiteral("Archives")));
}

QString Archives(const QString& maxAttribute, int count)
{
    QString children;
    for (int i = 1; i <= count; ++i)
        children += QStringLiteral(R"(<Archive Name="a%1"/>)").arg(i);
    return QStringLiteral("<Archives %1>%2</Archives>").arg(maxAttribute, children);
}

}  // namespace

class ArchivesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        ZarMsgBox::setGuiEnabled(false);
        OpenDeviceDatabase();
        SetStoredToolPath(QStringLiteral("/tools/vivado"));
    }

    void systemSection()
    {
        CfgDBSystem system;
        QCOMPARE(system.Value(), Q_INT64_C(8192));
        system.SetValue(1);
        QDomDocument doc;
        const QDomElement e = CfgXmlTest::Element(doc, CfgXmlTest::Write(system), QStringLiteral("System"));
        QVERIFY(!e.isNull());
        QVERIFY(!e.hasChildNodes());
        QCOMPARE(e.attributes().count(), 0);
        CfgDBSystem other;
        QVERIFY(other != system);
        system.Reset();
        QVERIFY(other == system);
    }

    void maximumOnReading_data()
    {
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<int>("archives");
        QTest::addColumn<QString>("oldest");
        QTest::newRow("5 of 7") << R"(MaxArchives="5")" << 5 << "a3";
        QTest::newRow("missing means 1") << "" << 1 << "a7";
        QTest::newRow("0 keeps none") << R"(MaxArchives="0")" << 0 << "";
        QTest::newRow("not a number keeps none") << R"(MaxArchives="many")" << 0 << "";
        QTest::newRow("negative keeps all") << R"(MaxArchives="-1")" << 7 << "a1";
    }
    void maximumOnReading()
    {
        QFETCH(QString, attribute);
        QFETCH(int, archives);
        QFETCH(QString, oldest);
        CfgDBArchives list;
        QCOMPARE(ReadArchives(list, Archives(attribute, 7)), 0);
        QCOMPARE(list.Count(), archives);
        if (archives > 0)
            QCOMPARE(list.At(0)->Name(), oldest);
        QVERIFY(!list.At(-1));
        QVERIFY(!list.At(archives));
    }

    void unreadableArchiveIsDropped()
    {
        CfgDBArchives list;
        const QString xml = QStringLiteral(
            R"(<Archives MaxArchives="-1"><Archive Name="good"/>)"
            R"(<Archive Name="bad"><CoreInsertion><LinkSettings><Fpga Family="Artix-7"/></LinkSettings></CoreInsertion></Archive>)"
            R"(<Archive Name="also good" Date="2025.12.24" Time="18:30:05" Implemented="1"/></Archives>)");
        QCOMPARE(ReadArchives(list, xml), 0);
        QCOMPARE(list.Count(), 2);
        QCOMPARE(list.At(1)->Name(), QStringLiteral("also good"));
        QCOMPARE(list.At(1)->Date(), QDate(2025, 12, 24));
        QCOMPARE(list.At(1)->Time(), QTime(18, 30, 5));
        QVERIFY(list.At(1)->Implemented());
        // Read without date and time: the moment of reading.
        QCOMPARE(list.At(0)->Date(), QDate::currentDate());
        QVERIFY(list.At(0)->Time().isValid());
        QVERIFY(!list.At(0)->Implemented());
        // The last archive's code is returned.
        CfgDBArchives last;
        QVERIFY(ReadArchives(last, QStringLiteral(R"(<Archives><Archive><CoreInsertion><LinkSettings><Fpga/>)"
                                                  R"(</LinkSettings></CoreInsertion></Archive></Archives>)")) != 0);
        QCOMPARE(last.Count(), 0);
    }

    void writtenForm()
    {
        CfgDBArchives list;
        list.SetMaxArchives(-1);
        auto* plain = new CfgDBArchive;
        plain->SetDate(QDate(2026, 3, 4));
        plain->SetTime(QTime(5, 6, 7, 890));
        list.Append(plain);
        auto* named = new CfgDBArchive;
        named->SetName(QStringLiteral("before ECO"));
        named->SetImplemented(true);
        list.Append(named);
        for (CfgDBArchive* archive : list.List())
            archive->CoreInsertion()->RunInsertion()->SetUseCache(false);  // always off after reading
        const QString xml = CfgXmlTest::Write(list, QStringLiteral("Cfg"));
        QDomDocument doc;
        const QDomElement root = CfgXmlTest::Element(doc, xml, QStringLiteral("Archives"));
        QCOMPARE(root.attribute(QStringLiteral("MaxArchives")), QStringLiteral("-1"));
        const QDomElement first = root.firstChildElement(QStringLiteral("Archive"));
        QVERIFY(!first.hasAttribute(QStringLiteral("Name")));
        QCOMPARE(first.attribute(QStringLiteral("Date")), QStringLiteral("2026.03.04"));
        QCOMPARE(first.attribute(QStringLiteral("Time")), QStringLiteral("05:06:07"));
        QCOMPARE(first.attribute(QStringLiteral("Implemented")), QStringLiteral("0"));

        CfgDBArchives back;
        QCOMPARE(ReadArchives(back, xml), 0);
        QCOMPARE(back.MaxArchives(), -1);
        QCOMPARE(back.Count(), 2);
        QCOMPARE(back.At(0)->Date(), QDate(2026, 3, 4));
        QCOMPARE(back.At(0)->Time(), QTime(5, 6, 7));
        QVERIFY(back.At(1)->Implemented());
        QCOMPARE(CfgXmlTest::Write(back, QStringLiteral("Cfg")), xml);
        QCOMPARE(back.At(1)->Name(), QStringLiteral("before ECO"));
    }

    void equalityIgnoresTheTime()
    {
        CfgDBArchive a;
        CfgDBArchive b;
        a.SetTime(QTime(1, 2, 3));
        b.SetTime(QTime(4, 5, 6));
        b.SetDate(a.Date());
        QVERIFY(a == b);
        b.SetImplemented(true);
        QVERIFY(a != b);
        b.SetImplemented(false);
        b.SetName(QStringLiteral("x"));
        QVERIFY(a != b);
    }

    void addingKeepsTheNewest()
    {
        CfgDB project;
        Fill(project);
        CfgDBArchives* list = project.Archives();
        list->Clear();
        QCOMPARE(list->MaxArchives(), 3);
        list->SetMaxArchives(1);
        QCOMPARE(project.ArchiveCurrent(false), 1);
        project.CoreInsertion()->SetEcoId(6);
        QCOMPARE(project.ArchiveCurrent(true), 1);
        QCOMPARE(int(list->At(0)->CoreInsertion()->EcoId()), 6);
        QVERIFY(list->At(0)->Implemented());
        list->SetMaxArchives(0);
        QCOMPARE(project.ArchiveCurrent(true), 0);
        list->SetMaxArchives(-1);
        for (int i = 0; i < 4; ++i)
            project.ArchiveCurrent(false);
        QCOMPARE(list->Count(), 4);
        delete list->TakeAt(0);
        QCOMPARE(list->Count(), 3);
        QVERIFY(!list->TakeAt(3));
    }

    void archiveOwnsItsProbes()
    {
        CfgDB project;
        Fill(project);
        project.Archives()->Clear();
        project.ArchiveCurrent(false);
        const CfgDBArchive* archive = project.Archives()->At(0);
        const CfgDBProbesDictionary* own = archive->ProbesDictionary();
        QCOMPARE(*own, *project.ProbesDictionary());
        const CfgDBCaptureUnitSignal* signal =
            archive->CoreInsertion()->CaptureUnits()->CaptureUnitAt(0)->DataGroupAt(0)->SignalAt(0);
        QCOMPARE(signal->Probe(), own->ProbeById(signal->ProbeId()));
        const CfgDBEquationSignal* condition = archive->DesignDebugging()->CaptureUnitSettingsAt(0)
                                                   ->TriggerSettings().At(0)->TriggerEquation().AndTerm().SignalAt(0);
        QCOMPARE(condition->Probe(), own->ProbeById(condition->Probe()->Id()));
        const QString xmlBefore = CfgXmlTest::Write(*archive, QStringLiteral("Archives"));

        // The project's probes go; the archive is untouched.
        project.CoreInsertion()->CaptureUnits()->RemoveAllCaptureUnits();
        project.DesignDebugging()->Clear();
        project.ProbesDictionary()->Clear();
        QCOMPARE(CfgXmlTest::Write(*archive, QStringLiteral("Archives")), xmlBefore);
    }

    void restoreArchive()
    {
        CfgDB project;
        Fill(project);
        project.Archives()->SetMaxArchives(-1);
        project.Archives()->Clear();
        project.ArchiveCurrent(true);
        const CfgDB before(project);

        // Change the project: another IP, fewer units and probes.
        CfgDBCaptureUnits* units = project.CoreInsertion()->CaptureUnits();
        units->RemoveCaptureUnit(units->CaptureUnitAt(1));
        project.DesignDebugging()->SyncCaptureUnits(*units);
        project.CoreInsertion()->SetUuid(QUuid::createUuid());
        project.CoreInsertion()->SetEcoId(1);
        project.CoreInsertion()->EcoFlow()->SetBitstreamFileName(QStringLiteral("now.bit"));
        const QString path = Scratch(QStringLiteral("restore.dpf"));
        QCOMPARE(project.Save(path), 0u);  // drops the second unit's probes
        project.ArchiveCurrent(false);
        QCOMPARE(project.Archives()->Count(), 2);

        QCOMPARE(project.FindArchive(IpUuid, 5), 0);
        QCOMPARE(project.FindArchive(IpUuid, 4), -1);
        QCOMPARE(project.FindArchive(project.CoreInsertion()->Uuid(), 1), 1);
        QVERIFY(!project.RestoreArchive(2));
        QVERIFY(!project.RestoreArchive(-1));

        CfgDBArchive* restored = project.RestoreArchive(0);
        QCOMPARE(restored, project.Archives()->At(0));
        QCOMPARE(project.CoreInsertion()->CaptureUnits()->Count(), 2);
        QCOMPARE(project.CoreInsertion()->Uuid(), IpUuid);
        // The project's own ECO flow options stay.
        QCOMPARE(project.CoreInsertion()->EcoFlow()->BitstreamFileName(), QStringLiteral("now.bit"));
        // Probes the project had dropped came back with the sections, which
        // name only the project's probes.
        const CfgDBCaptureUnitSignal* signal =
            project.CoreInsertion()->CaptureUnits()->CaptureUnitAt(1)->DataGroupAt(0)->SignalAt(0);
        QCOMPARE(signal->Probe(), project.ProbesDictionary()->ProbeById(signal->ProbeId()));
        const CfgDBEquationSignal* condition = project.DesignDebugging()->CaptureUnitSettingsAt(1)
                                                   ->TriggerSettings().At(0)->TriggerEquation().AndTerm().SignalAt(0);
        QCOMPARE(condition->Probe(), project.ProbesDictionary()->ProbeById(condition->Probe()->Id()));

        QVERIFY(*project.CoreInsertion() == *before.CoreInsertion());
        QVERIFY(*project.DesignDebugging() == *before.DesignDebugging());

        // Deleting the archive afterwards leaves the project whole.
        delete project.Archives()->TakeAt(0);
        QCOMPARE(project.Save(path), 0u);
        CfgDB back;
        QCOMPARE(back.Load(path), 0u);
        QVERIFY(*back.CoreInsertion() == *before.CoreInsertion());

        // Restore by equality: the second archive (the changed project).
        const CfgDBArchive second = *project.Archives()->At(0);
        project.RestoreMatchingArchive(second);
        QCOMPARE(project.CoreInsertion()->CaptureUnits()->Count(), 1);
        QCOMPARE(int(project.CoreInsertion()->EcoId()), 1);
    }
};

ZAR_TEST(ArchivesTest)
#include "tst_archives.moc"
