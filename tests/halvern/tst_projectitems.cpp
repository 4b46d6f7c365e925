// The records below a unit: IP ids and elements, the ownership of capture
// units, data groups and signals, and the signal lists of the project file.

#include "ZarTest.h"

#include "halvern/HProjectItems.h"
#include "halvern/HTrigger.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

int liveSignals = 0;

class CountedSignal : public HSignal
{
public:
    CountedSignal(HDataGroup* group, qint32 sigId) : HSignal(group)
    {
        SetSigId(sigId);
        ++liveSignals;
    }
    ~CountedSignal() override { --liveSignals; }
};

// Moves the reader onto the first start element.
void ToFirstElement(QXmlStreamReader& reader)
{
    while (!reader.atEnd() && !reader.isStartElement())
        reader.readNext();
}

// An IP with one capture unit of two data groups holding the signals.
HIp* MakeIp(QList<qint32> firstGroup, QList<qint32> secondGroup)
{
    auto* ip = new HIp(true);
    auto* unit = new HCaptureUnit(ip, true);
    ip->AddCaptureUnit(unit);
    for (const QList<qint32>& ids : {firstGroup, secondGroup}) {
        auto* group = new HDataGroup(unit, true);
        unit->AddDataGroup(group);
        for (const qint32 id : ids)
            group->AddSignal(new CountedSignal(group, id));
    }
    ip->SetProjectLoaded(true);
    return ip;
}

}  // namespace

// Its own process: the id counter is program-wide.
class IpIdTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void newIdsFollowTheLargestRead()
    {
        QXmlStreamReader reader(QStringLiteral("<IP id=\"7\" name=\"x\"/>"));
        ToFirstElement(reader);
        HIpList list(true);
        QVERIFY(list.ReadIp(reader, QStringLiteral("/p")).IsEmpty());
        QCOMPARE(list.Items().first()->Id(), 7);
        HIp next(true);
        HIp after(true);
        QCOMPARE(next.Id(), 8);
        QCOMPARE(after.Id(), 9);
        // A smaller id read later does not lower the counter.
        QXmlStreamReader older(QStringLiteral("<IP id=\"2\"/>"));
        ToFirstElement(older);
        list.ReadIp(older, QStringLiteral("/p"));  // its record took 10 before reading 2
        QCOMPARE(HIp(true).Id(), 11);
    }
};

class ProjectItemsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void ipElementWithoutAttributes()
    {
        QXmlStreamReader reader(QStringLiteral("<IP/>"));
        ToFirstElement(reader);
        HIpList list(true);
        const qint32 before = HIp(true).Id();
        list.ReadIp(reader, QStringLiteral("/p"));
        const HIp* ip = list.Items().first();
        QCOMPARE(ip->Id(), before + 1);
        QVERIFY(ip->Name().isEmpty());
        QVERIFY(ip->ProjectFile().isEmpty());
        QCOMPARE(ip->Slot(), 0);
        QCOMPARE(ip->Connector(), 0);
    }

    void ipElementIsWrittenInOrder()
    {
        HIp ip(true);
        ip.SetName(QStringLiteral("core"));
        ip.SetProjectFile(QStringLiteral("/p/sub/x.dpf"));
        ip.SetSlot(2);
        ip.SetConnector(3);
        QString text;
        QXmlStreamWriter writer(&text);
        ip.WriteXml(writer, QStringLiteral("/p"));
        QCOMPARE(text, QStringLiteral("<IP id=\"%1\" name=\"core\" projectFile=\"sub/x.dpf\" slot=\"2\" connector=\"3\"/>")
                           .arg(ip.Id()));
    }

    void clearingTheLoadedFlagDeletesTheCaptureUnits()
    {
        HIp* ip = MakeIp({1, 2}, {3});
        QCOMPARE(liveSignals, 3);
        ip->SetProjectLoaded(true);  // the same value changes nothing
        QCOMPARE(ip->CaptureUnits().size(), 1);
        ip->SetProjectLoaded(false);
        QVERIFY(ip->CaptureUnits().isEmpty());
        QCOMPARE(liveSignals, 0);
        delete ip;
    }

    void dataGroupLookups()
    {
        std::unique_ptr<HIp> ip(MakeIp({1}, {2}));
        std::unique_ptr<HIp> other(MakeIp({3}, {}));
        const HCaptureUnit* unit = ip->CaptureUnits().first();
        QVERIFY(unit->DataGroupAt(1));
        QVERIFY(!unit->DataGroupAt(2));
        QVERIFY(!unit->DataGroupAt(-1));
        QCOMPARE(unit->IndexOfDataGroup(unit->DataGroupAt(1)), 1);
        QCOMPARE(unit->IndexOfDataGroup(other->CaptureUnits().first()->DataGroupAt(0)), -1);
    }

    void selectionAndTriggerQueries()
    {
        std::unique_ptr<HIp> ip(MakeIp({1, 2}, {3, 4}));
        const HCaptureUnit* unit = ip->CaptureUnits().first();
        QVERIFY(!unit->FirstSelectedSignal());
        QVERIFY(!unit->HasTriggerSignals());
        unit->DataGroupAt(1)->Signals().At(1)->SetSelected(true);
        unit->DataGroupAt(1)->Signals().At(0)->SetTrigger(true);
        QCOMPARE(unit->FirstSelectedDataGroup(), unit->DataGroupAt(1));
        QCOMPARE(unit->FirstSelectedSignal()->SigId(), 4);
        QVERIFY(unit->HasTriggerSignals());
        HIpList list(false);
        list.Append(ip.get());
        list.RebuildSignals();
        QCOMPARE(list.AllSignals().Count(), 4);
        QCOMPARE(list.AllSignals().Find(3, ip->Id())->SigId(), 3);
        QVERIFY(!list.AllSignals().Find(3, ip->Id() + 100));
    }

    void nonOwningListsLeaveTheirItems()
    {
        std::unique_ptr<HIp> ip(MakeIp({1}, {}));
        {
            HIpList refs(false);
            refs.Append(ip.get());
            refs.DeleteItems();
            QCOMPARE(refs.Items().size(), 1);
            HSignalList signalRefs(false);
            signalRefs.Append(ip->CaptureUnits().first()->DataGroupAt(0)->Signals().At(0));
        }
        QCOMPARE(liveSignals, 1);
    }

    void projectsNotReadAreListed()
    {
        HIpList list(true);
        auto* read = new HIp(true);
        read->SetProjectRead(true);
        auto* unread = new HIp(true);
        unread->SetProjectFile(QStringLiteral("/p/u.dpf"));
        list.Append(read);
        list.Append(unread);
        QStringList missing;
        QVERIFY(!list.AllProjectsRead(&missing));
        QCOMPARE(missing, QStringList{"/p/u.dpf"});
    }

    void signalListsInTheProjectFile()
    {
        std::unique_ptr<HIp> ip(MakeIp({1, 2}, {}));
        HSignal* first = ip->CaptureUnits().first()->DataGroupAt(0)->Signals().At(0);
        first->SetTrigger(true);
        first->GetTrigger()->SetOperation(6);
        HSignal unknown(nullptr);  // written with ip -1 and sigId -1
        for (const QString& name : {QStringLiteral("SelectedSignals"), QStringLiteral("TriggerSignals")}) {
            HSignalList list(false);
            list.SetName(name);
            list.Append(first);
            list.Append(&unknown);
            QString text;
            QXmlStreamWriter writer(&text);
            list.Write(writer);
            // The signal's capture unit and data group tell apart the entries
            // of a probe that sits in two data groups.
            const QString signal =
                QStringLiteral("<Signal ip=\"%1\" sigId=\"1\" captureUnit=\"%2\" dataGroup=\"%3\"")
                    .arg(ip->Id())
                    .arg(first->CaptureUnitName(), first->DataGroupName());
            const QString trigger = QStringLiteral("<Trigger enabled=\"true\" operation=\"6\" value1=\"\" "
                                                   "value1Radix=\"\" value2=\"\" value2Radix=\"\"/>");
            if (name == QLatin1String("TriggerSignals"))
                QVERIFY(text.contains(signal + QStringLiteral(">") + trigger + QStringLiteral("</Signal>")));
            else
                QVERIFY(text.contains(signal + QStringLiteral("/>")));
            QVERIFY(text.contains(QStringLiteral("<Signal ip=\"-1\" sigId=\"-1\"/>")));
        }
        HSignalList empty(false);
        empty.SetName(QStringLiteral("SelectedSignals"));
        QString text;
        QXmlStreamWriter writer(&text);
        empty.Write(writer);
        QCOMPARE(text, QStringLiteral("<SelectedSignals/>"));
    }

    void signalReferencesAreReadIntoPlaceholders()
    {
        QXmlStreamReader reader(QStringLiteral(
            "<TriggerSignals><Signal ip=\"4\" sigId=\"9\"><Trigger enabled=\"yes\" operation=\"x\" value1=\"01\"/>"
            "</Signal><Other><Signal ip=\"5\"/></Other><Signal sigId=\"2\"/></TriggerSignals><After/>"));
        ToFirstElement(reader);
        HSignalList list(true);
        QVERIFY(list.Read(reader).IsEmpty());
        QCOMPARE(reader.name().toString(), QStringLiteral("TriggerSignals"));
        QCOMPARE(list.Count(), 2);
        QCOMPARE(list.At(0)->IpId(), 4);
        QCOMPARE(list.At(0)->SigId(), 9);
        const Trigger* trigger = list.At(0)->GetTrigger();
        QVERIFY(trigger);
        QVERIFY(!trigger->Enabled());
        QCOMPARE(trigger->Operation(), 0);
        QCOMPARE(trigger->Value1(), QStringLiteral("01"));
        QCOMPARE(list.At(1)->IpId(), -1);
        QCOMPARE(list.At(1)->SigId(), 2);
        QVERIFY(!list.At(1)->HasTrigger());
    }

    void removingAnIpsSignalsDeletesNone()
    {
        std::unique_ptr<HIp> a(MakeIp({1, 2}, {}));
        std::unique_ptr<HIp> b(MakeIp({3}, {}));
        HSignalList list(false);
        for (HIp* ip : {a.get(), b.get()}) {
            QList<HSignal*> all;
            ip->AllSignals(all);
            list.Items().append(all);
        }
        list.Items().move(2, 0);  // b's signal first
        list.RemoveIpSignals(a.get());
        QCOMPARE(list.Count(), 1);
        QCOMPARE(list.At(0)->SigId(), 3);
        QCOMPARE(liveSignals, 3);
    }
};

ZAR_TEST(IpIdTest)
ZAR_TEST(ProjectItemsTest)
#include "tst_projectitems.moc"
