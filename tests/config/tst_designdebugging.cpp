#include "CfgXmlTest.h"
#include "ZarTest.h"

#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBCaptureUnitSettings.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBDataGroup.h"
#include "config/CfgDBDesignDebugging.h"
#include "config/CfgDBLinkSettings.h"
#include "config/CfgDBProbesDictionary.h"

using namespace CfgXmlTest;

namespace {

void ReadSection(CfgDBDesignDebugging& section, const QString& xml)
{
    QDomDocument doc;
    section.ReadXml(Element(doc, xml, QStringLiteral("DesignDebugging")));
}

// Two capture units; the first has groups numbered 1 to 3, each on one probe.
struct Units
{
    CfgDBProbesDictionary dict;
    CfgDBLinkSettings link;
    CfgDBCaptureUnits units{&link};

    Units()
    {
        units.SetProbesDictionary(&dict);
        CfgDBCaptureUnit* first = units.AddCaptureUnit(false);
        for (int g = 0; g < 3; ++g)
            first->AddDataGroup()->AddSignal(
                new CfgDBCaptureUnitSignal(dict.AddProbe(QStringLiteral("p%1").arg(g), 4)));
        units.AddCaptureUnit(true);
    }
};

// A condition on the first probe of the unit's group.
void AddCondition(CfgDBTriggerSettings* settings, const CfgDBDataGroup* group, CfgDBProbesDictionary& dict)
{
    auto* signal = new CfgDBEquationSignal(&dict);
    signal->SetProbe(group->SignalAt(0)->Probe());
    signal->SetValue1(QStringLiteral("A"));
    settings->TriggerEquation().AndTerm().AddSignal(signal);
}

}  // namespace

class DesignDebuggingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void newRecordDefaults()
    {
        const CfgDBCaptureSettings s;
        QCOMPARE(s.NumberOfSegments(), quint64(1));
        QCOMPARE(s.SamplesPerSegmentBurst(), quint64(32));
        QCOMPARE(s.SamplesPerSegmentStream(), quint64(32));
        QCOMPARE(s.TriggerPosition(), quint64(8));
        QCOMPARE(s.TriggerCounterValue(), quint64(1));
        QCOMPARE(s.CrossTriggering(), int(CfgDBCaptureSettings::PassThrough));
        QCOMPARE(s.AutoExportRadix(), 1);
        const CfgDBCaptureUnitSettings unit;
        QCOMPARE(unit.CaptureUnitNumber(), -1);
        QCOMPARE(unit.Target().getLogicalUnit(), -1);
        QCOMPARE(unit.Target().CaptureUnitIndexCount(), 0);
    }

    void samplesPerSegmentFollowsTheTransferMode()
    {
        CfgDBCaptureSettings s;
        s.SetSamplesPerSegment(64);
        QCOMPARE(s.SamplesPerSegmentBurst(), quint64(64));
        s.SetTransferMode(1);
        s.SetSamplesPerSegment(4096);
        QCOMPARE(s.SamplesPerSegmentStream(), quint64(4096));
        QCOMPARE(s.SamplesPerSegment(), quint64(4096));
        s.SetTransferMode(0);
        QCOMPARE(s.SamplesPerSegment(), quint64(64));
    }

    void missingAttributesReadAsDefaults()
    {
        CfgDBDesignDebugging section;
        ReadSection(section, QStringLiteral(
                                 R"(<DesignDebugging><CaptureUnitSettings><CaptureUnit NumberOfSegments="4"/>)"
                                 R"(</CaptureUnitSettings></DesignDebugging>)"));
        const CfgDBCaptureSettings& s = section.CaptureUnitSettingsAt(0)->CaptureSettings();
        QCOMPARE(s.SamplesPerSegmentBurst(), quint64(32));
        QCOMPARE(s.SamplesPerSegmentStream(), quint64(2048));
        QCOMPARE(s.CrossTriggering(), 2);
        QCOMPARE(s.NumberOfSegments(), quint64(4));
        // Unlike a new record, these read as 0 when missing.
        QCOMPARE(s.TriggerPosition(), quint64(0));
        QCOMPARE(s.TriggerCounterValue(), quint64(0));
        // Without an AutoExport child the defaults stay.
        QCOMPARE(s.AutoExportRadix(), 1);
    }

    void recordsAreNumberedByPosition()
    {
        CfgDBDesignDebugging section;
        ReadSection(section, QStringLiteral(
                                 R"(<DesignDebugging><CaptureUnitSettings DataGroup="1"/><Other/>)"
                                 R"(<CaptureUnitSettings/><CaptureUnitSettings><DataGroups>)"
                                 R"(<DataGroup/><DataGroup/></DataGroups></CaptureUnitSettings></DesignDebugging>)"));
        QCOMPARE(section.Count(), 3);
        for (int k = 0; k < 3; ++k) {
            const CfgDBCaptureUnitSettings* r = section.CaptureUnitSettingsAt(k);
            QCOMPARE(r->CaptureUnitNumber(), k + 1);
            QCOMPARE(r->Target().CaptureUnitIndexCount(), 1);
            QCOMPARE(r->Target().CaptureUnitIndex(0), k);
        }
        QCOMPARE(section.CaptureUnitSettingsAt(0)->DataGroup(), 1);
        const CfgDBTriggerSettingsList& groups = section.CaptureUnitSettingsAt(2)->TriggerSettings();
        QCOMPARE(groups.Count(), 2);
        QCOMPARE(groups.At(1)->DataGroupId(), 2);
        QVERIFY(!section.CaptureUnitSettingsAt(3));
    }

    void roundTrip()
    {
        Units u;
        CfgDBDesignDebugging section;
        section.SetProbesDictionary(&u.dict);
        QCOMPARE(section.SyncCaptureUnits(u.units), 2);
        CfgDBCaptureUnitSettings* r = section.CaptureUnitSettingsAt(0);
        r->SetDataGroup(2);
        CfgDBCaptureSettings& s = r->CaptureSettings();
        s.SetCaptureMemory(Q_UINT64_C(1) << 40);
        s.SetTransferMode(1);
        s.SetNumberOfSegments(Q_UINT64_C(5000000000));
        s.SetSamplesPerSegmentBurst(128);
        s.SetSamplesPerSegmentStream(8192);
        s.SetManualDataDownload(true);
        s.SetDisableWaveEncoding(true);
        s.SetTriggerPosition(100);
        s.SetTriggerDelay(-3);
        s.SetOtherCaptureUnitsCommonClock(1);
        s.SetTriggerCounterEnable(true);
        s.SetTriggerCounterValue(7);
        s.SetTriggerCounterContiguous(true);
        s.SetQualificationCounterEnable(true);
        s.SetQualificationCounterValue(9);
        s.SetQualificationCounterContiguous(true);
        s.SetCrossTriggering(0);
        s.SetAutoExportEnable(true);
        s.SetAutoExportFileFormat(2);
        s.SetAutoExportRadix(3);
        AddCondition(r->TriggerSettings().At(1), u.units.CaptureUnitAt(0)->DataGroupAt(1), u.dict);
        r->TriggerSettings().At(2)->WaveViewer().SetSdfFile(QStringLiteral("/captures/a.sdf"), true);

        const QString xml = Write(section, QStringLiteral("Cfg"));
        QDomDocument doc;
        const QDomElement unitElement = Element(doc, xml, QStringLiteral("CaptureUnitSettings"));
        QCOMPARE(unitElement.attribute(QStringLiteral("DataGroup")), QStringLiteral("2"));
        QCOMPARE(unitElement.firstChildElement().tagName(), QStringLiteral("DataGroups"));
        const QDomElement settings = unitElement.firstChildElement(QStringLiteral("CaptureUnit"));
        QCOMPARE(settings.attribute(QStringLiteral("NumberOfSegments")), QStringLiteral("5000000000"));
        QCOMPARE(settings.attribute(QStringLiteral("TriggerDelay")), QStringLiteral("-3"));
        QCOMPARE(settings.firstChildElement(QStringLiteral("AutoExport")).attribute(QStringLiteral("Radix")),
                 QStringLiteral("3"));
        const QDomElement group = unitElement.firstChildElement(QStringLiteral("DataGroups")).firstChildElement();
        QCOMPARE(group.firstChildElement().tagName(), QStringLiteral("TriggerSettings"));
        QCOMPARE(group.lastChildElement().tagName(), QStringLiteral("WaveViewer"));

        CfgDBDesignDebugging back;
        back.SetProbesDictionary(&u.dict);
        ReadSection(back, xml);
        QVERIFY(back == section);
        const CfgDBCaptureUnitSettings* b = back.CaptureUnitSettingsAt(0);
        QCOMPARE(b->DataGroup(), 2);
        QCOMPARE(b->CaptureSettings().CaptureMemory(), Q_UINT64_C(1) << 40);
        QCOMPARE(b->CaptureSettings().CrossTriggering(), 0);
        QCOMPARE(b->TriggerSettings().At(1)->TriggerEquation().AndTerm().SignalCount(), 1);
        QVERIFY(b->TriggerSettings().At(2)->WaveViewer().Remote());

        // TriggerDelay 0 is not written.
        s.SetTriggerDelay(0);
        QVERIFY(!Element(doc, Write(section, QStringLiteral("Cfg")), QStringLiteral("CaptureUnit"))
                     .hasAttribute(QStringLiteral("TriggerDelay")));
    }

    // A 32-bit event counter counts up to 2^32 events: every value of that
    // range, and of wider counters, is written as its decimal text and read
    // back; files of earlier versions (values of an int) read as before.
    void counterValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint64>("value");
        QTest::newRow("one") << "1" << Q_UINT64_C(1);
        QTest::newRow("largest int") << "2147483647" << Q_UINT64_C(2147483647);
        QTest::newRow("above an int") << "2147483648" << Q_UINT64_C(2147483648);
        QTest::newRow("three billion") << "3000000000" << Q_UINT64_C(3000000000);
        QTest::newRow("top of a 32-bit counter") << "4294967296" << Q_UINT64_C(4294967296);
        QTest::newRow("top of a 63-bit counter") << "9223372036854775808" << Q_UINT64_C(9223372036854775808);
    }
    void counterValues()
    {
        QFETCH(QString, text);
        QFETCH(quint64, value);
        Units u;
        CfgDBDesignDebugging section;
        section.SetProbesDictionary(&u.dict);
        section.SyncCaptureUnits(u.units);
        CfgDBCaptureSettings& s = section.CaptureUnitSettingsAt(0)->CaptureSettings();
        s.SetTriggerCounterValue(value);
        s.SetQualificationCounterValue(value);
        const QString xml = Write(section, QStringLiteral("Cfg"));
        QDomDocument doc;
        const QDomElement e = Element(doc, xml, QStringLiteral("CaptureUnit"));
        QCOMPARE(e.attribute(QStringLiteral("TriggerCounterValue")), text);
        QCOMPARE(e.attribute(QStringLiteral("QualificationCounterValue")), text);

        CfgDBDesignDebugging back;
        back.SetProbesDictionary(&u.dict);
        ReadSection(back, xml);
        QCOMPARE(back.CaptureUnitSettingsAt(0)->CaptureSettings().TriggerCounterValue(), value);
        QCOMPARE(back.CaptureUnitSettingsAt(0)->CaptureSettings().QualificationCounterValue(), value);
    }

    void copyLeavesMemoryRoleAndSelectedGroup()
    {
        Units u;
        CfgDBDesignDebugging section;
        section.SetProbesDictionary(&u.dict);
        section.SyncCaptureUnits(u.units);
        CfgDBCaptureUnitSettings* r = section.CaptureUnitSettingsAt(0);
        r->SetDataGroup(1);
        r->SetRuntimeHandle(77);
        r->CaptureSettings().SetCaptureMemory(4096);
        r->CaptureSettings().SetCrossTriggering(1);
        r->CaptureSettings().SetTriggerPosition(3);

        CfgDBDesignDebugging copy = section;
        const CfgDBCaptureUnitSettings* c = copy.CaptureUnitSettingsAt(0);
        QCOMPARE(c->DataGroup(), 0);
        QCOMPARE(c->CaptureSettings().CaptureMemory(), quint64(0));
        QCOMPARE(c->CaptureSettings().CrossTriggering(), 2);
        QCOMPARE(c->CaptureSettings().TriggerPosition(), quint64(3));
        QCOMPARE(c->RuntimeHandle(), quint64(77));
        QCOMPARE(c->CaptureUnitNumber(), r->CaptureUnitNumber());
        QVERIFY(copy == section);

        r->CaptureSettings().SetTriggerPosition(4);
        QVERIFY(copy != section);
    }

    void syncFollowsUnitsAndGroups()
    {
        Units u;
        CfgDBDesignDebugging section;
        section.SetProbesDictionary(&u.dict);
        section.SyncCaptureUnits(u.units);
        CfgDBCaptureUnit* first = u.units.CaptureUnitAt(0);
        CfgDBTriggerSettingsList& list = section.CaptureUnitSettingsAt(0)->TriggerSettings();
        QCOMPARE(list.Count(), 3);
        for (int g = 0; g < 3; ++g) {
            QCOMPARE(list.At(g)->DataGroupId(), first->DataGroupAt(g)->Number());
            AddCondition(list.At(g), first->DataGroupAt(g), u.dict);
        }
        QCOMPARE(section.CaptureUnitSettingsAt(1)->CaptureUnitNumber(), u.units.CaptureUnitAt(1)->Number());
        QCOMPARE(section.CaptureUnitSettingsAt(1)->Target().CaptureUnitIndex(0), 1);

        // Removing the middle group deletes exactly its record.
        const qint32 removed = first->DataGroupAt(1)->Number();
        first->RemoveDataGroup(first->DataGroupAt(1));
        section.SyncCaptureUnits(u.units);
        QCOMPARE(list.Count(), 2);
        QVERIFY(list.At(0)->DataGroupId() != removed && list.At(1)->DataGroupId() != removed);
        QCOMPARE(list.At(0)->TriggerEquation().AndTerm().SignalCount(), 1);
        QCOMPARE(list.At(1)->TriggerEquation().AndTerm().SignalCount(), 1);

        // A condition whose probe left its group goes.
        delete first->DataGroupAt(0)->TakeSignalAt(0);
        section.SyncCaptureUnits(u.units);
        QCOMPARE(list.At(0)->TriggerEquation().AndTerm().SignalCount(), 0);

        // A removed unit takes its record along.
        u.units.RemoveCaptureUnit(u.units.CaptureUnitAt(0));
        QCOMPARE(section.SyncCaptureUnits(u.units), 1);
        QCOMPARE(section.Count(), 1);
        QCOMPARE(section.CaptureUnitSettingsAt(0)->CaptureUnitNumber(), u.units.CaptureUnitAt(0)->Number());
    }

    // Every record names the connected unit and its own position; a unit
    // added later or moved up by a removal too, and a copied-in section
    // (an archive, an edited copy) does not take the unit away.
    void targetsNameTheUnitAndPosition()
    {
        Units u;
        u.units.AddCaptureUnit(true);
        CfgDBDesignDebugging section;
        section.SetProbesDictionary(&u.dict);
        section.SyncCaptureUnits(u.units);
        section.SetCaptureTargets(QStringLiteral("DRS-9"), 70);
        for (int k = 0; k < 3; ++k) {
            const CaptureTarget& t = section.CaptureUnitSettingsAt(k)->Target();
            QCOMPARE(t.getDeviceSerialNr(), QStringLiteral("DRS-9"));
            QCOMPARE(t.getLogicalUnit(), 70);
            QCOMPARE(t.CaptureUnitIndexCount(), 1);
            QCOMPARE(t.CaptureUnitIndex(0), k);
        }

        u.units.RemoveCaptureUnit(u.units.CaptureUnitAt(0));
        section.SyncCaptureUnits(u.units);
        QCOMPARE(section.CaptureUnitSettingsAt(0)->Target().CaptureUnitIndex(0), 0);
        QCOMPARE(section.CaptureUnitSettingsAt(1)->Target().CaptureUnitIndex(0), 1);
        QCOMPARE(section.CaptureUnitSettingsAt(1)->Target().CaptureUnitIndexCount(), 1);

        u.units.AddCaptureUnit(true);
        section.SyncCaptureUnits(u.units);
        QCOMPARE(section.CaptureUnitSettingsAt(2)->Target().getDeviceSerialNr(), QStringLiteral("DRS-9"));
        QCOMPARE(section.CaptureUnitSettingsAt(2)->Target().CaptureUnitIndex(0), 2);

        CfgDBDesignDebugging archived;
        archived = section;
        archived.CaptureUnitSettingsAt(0)->SetTarget(CaptureTarget());
        section = archived;
        QCOMPARE(section.CaptureUnitSettingsAt(0)->Target().getDeviceSerialNr(), QStringLiteral("DRS-9"));
        QCOMPARE(section.CaptureUnitSettingsAt(0)->Target().CaptureUnitIndex(0), 0);

        // Disconnected: the targets name no unit, their indexes stay.
        section.SetCaptureTargets(QString(), 70);
        QVERIFY(section.CaptureUnitSettingsAt(1)->Target().getDeviceSerialNr().isEmpty());
        QCOMPARE(section.CaptureUnitSettingsAt(1)->Target().getLogicalUnit(), -1);
        QCOMPARE(section.CaptureUnitSettingsAt(1)->Target().CaptureUnitIndex(0), 1);
    }

    void pruneByWidth()
    {
        Units u;
        CfgDBDesignDebugging section;
        section.SetProbesDictionary(&u.dict);
        section.SyncCaptureUnits(u.units);
        CfgDBCaptureUnit* first = u.units.CaptureUnitAt(0);
        CfgDBTriggerSettingsList& list = section.CaptureUnitSettingsAt(0)->TriggerSettings();
        AddCondition(list.At(0), first->DataGroupAt(0), u.dict);
        AddCondition(list.At(2), first->DataGroupAt(2), u.dict);
        first->DataGroupAt(0)->SignalAt(0)->Probe()->SetWidth(16);
        // The condition still names the same (now wider) probe object, so it
        // stays; a condition on a probe of another width goes.
        section.PruneEquationSignals(u.units);
        QCOMPARE(list.At(0)->TriggerEquation().AndTerm().SignalCount(), 1);
        CfgDBProbe narrow(*first->DataGroupAt(2)->SignalAt(0)->Probe());
        narrow.SetWidth(2);
        first->DataGroupAt(2)->SignalAt(0)->SetProbe(&narrow);
        section.PruneEquationSignals(u.units);
        QCOMPARE(list.At(2)->TriggerEquation().AndTerm().SignalCount(), 0);
    }

    void triggerSettingsOnDemandAndReset()
    {
        CfgDBProbesDictionary dict;
        CfgDBTriggerSettingsList list(&dict);
        QVERIFY(!list.TriggerSettingsAt(-1));
        CfgDBTriggerSettings* third = list.TriggerSettingsAt(2);
        QCOMPARE(list.Count(), 3);
        QCOMPARE(third->DataGroupId(), -1);
        QCOMPARE(third->TriggerEquation().AndTerm().ProbesDictionary(), &dict);
        third->SetDataGroupId(3);
        third->TriggerEquation().SetInvertCombined(true);
        third->WaveViewer().SetSdfFile(QStringLiteral("/a.sdf"), false);

        CfgDBCaptureUnitSettings unit(&dict);
        unit.TriggerSettings() = list;
        unit.SetCaptureUnitNumber(4);
        unit.CaptureSettings().SetTriggerPosition(1);
        unit.Clear();
        QCOMPARE(unit.TriggerSettings().Count(), 3);
        const CfgDBTriggerSettings* reset = unit.TriggerSettings().At(2);
        QCOMPARE(reset->DataGroupId(), -1);
        QVERIFY(!reset->TriggerEquation().InvertCombined());
        QCOMPARE(reset->WaveViewer().SdfFile(), QString());
        QCOMPARE(unit.CaptureUnitNumber(), -1);
        QCOMPARE(unit.CaptureSettings().TriggerPosition(), quint64(8));
    }
};

ZAR_TEST(DesignDebuggingTest)
#include "tst_designdebugging.moc"
