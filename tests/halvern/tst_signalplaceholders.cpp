// The signal lists of a project file name signals by IP id and sigId; once
// the IPs' own signals are loaded the placeholders are replaced by them.

#include "HCaptureFixture.h"
#include "ZarTest.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtTest>

namespace {

HDummySignal* Placeholder(qint32 ipId, qint32 sigId, bool trigger = false)
{
    auto* placeholder = new HDummySignal;
    placeholder->SetIpId(ipId);
    placeholder->SetSigId(sigId);
    placeholder->SetTrigger(trigger);
    return placeholder;
}

HDummySignal* Placeholder(qint32 ipId, qint32 sigId, const QString& unit, const QString& group)
{
    HDummySignal* placeholder = Placeholder(ipId, sigId);
    placeholder->SetGroupNames(unit, group);
    return placeholder;
}

QByteArray Written(const HSignalList& list)
{
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    list.Write(writer);
    return bytes;
}

void ReadInto(HSignalList& list, const QByteArray& bytes)
{
    QXmlStreamReader reader(bytes);
    reader.readNextStartElement();
    list.Read(reader);
}

}  // namespace

class SignalPlaceholdersTest : public QObject
{
    Q_OBJECT

    // sA, sB, sC get sigIds 1, 2, 3; the reference lists all three.
    struct Fixture : HCaptureFixture
    {
        HSignalList reference{false};
        Fixture()
        {
            sA->SetTrigger(false);
            sA->SetSigId(1);
            sB->SetSigId(2);
            sC->SetSigId(3);
            project.RebuildIpList();
            project.Ips().RebuildSignals();
            reference.Assign(project.Ips().AllSignals());
        }
        QStringList Names(const HSignalList& list) const
        {
            QStringList names;
            for (HSignal* s : list.Items())
                names << s->Name() + (s->HasTrigger() ? QStringLiteral("+t") : QString());
            return names;
        }
    };

private Q_SLOTS:
    void placeholdersBecomeTheirSignals()
    {
        Fixture fx;
        HSignalList list{false};
        list.Append(Placeholder(fx.ip2->Id(), 3));
        list.Append(Placeholder(fx.ip1->Id(), 1, true));
        ResolveDummySignals(list, fx.reference);
        QCOMPARE(fx.Names(list), QStringList({"sC", "sA+t"}));
    }

    void signalsThatNoLongerExistAreDropped()
    {
        Fixture fx;
        HSignalList list{false};
        list.Append(Placeholder(fx.ip1->Id(), 2));
        list.Append(Placeholder(fx.ip1->Id(), 3));  // sigId 3 belongs to ip2
        list.Append(Placeholder(99, 1));
        ResolveDummySignals(list, fx.reference);
        QCOMPARE(fx.Names(list), QStringList({"sB"}));
    }

    void listStartingWithARealSignalStays()
    {
        Fixture fx;
        HSignalList list{false};
        HDummySignal* later = Placeholder(fx.ip1->Id(), 2);
        list.Append(fx.sA);
        list.Append(later);
        ResolveDummySignals(list, fx.reference);
        QCOMPARE(list.Items(), QList<HSignal*>({fx.sA, later}));
        delete later;
    }

    void triggerListResolvesAgainstTheSelectedList()
    {
        Fixture fx;
        HSignalList selected{false};
        selected.Append(Placeholder(fx.ip1->Id(), 2));
        HSignalList triggers{false};
        triggers.Append(Placeholder(fx.ip1->Id(), 2, true));
        triggers.Append(Placeholder(fx.ip1->Id(), 1, true));  // not selected
        ResolveDummySignals(selected, fx.reference);
        ResolveDummySignals(triggers, selected);
        QCOMPARE(fx.Names(triggers), QStringList({"sB+t"}));
    }

    // A probe in two data groups of one capture unit is one sigId twice:
    // the file names each entry's group, and each comes back as itself.
    void aProbeInTwoDataGroupsComesBackTwice()
    {
        Fixture fx;
        auto* second = new HDataGroup(fx.a, true);
        second->SetName(QStringLiteral("dgA2"));
        auto* sA2 = new HSignal(second);
        sA2->SetName(QStringLiteral("sA2"));
        sA2->SetSigId(1);
        second->AddSignal(sA2);
        fx.a->AddDataGroup(second);
        fx.project.Ips().RebuildSignals();
        fx.reference.Assign(fx.project.Ips().AllSignals());

        HSignalList selected{false};
        selected.SetName(QStringLiteral("SelectedSignals"));
        selected.Append(sA2);
        selected.Append(fx.sA);
        const QByteArray bytes = Written(selected);
        QVERIFY2(bytes.contains("<Signal ip=\"" + QByteArray::number(fx.ip1->Id()) +
                                "\" sigId=\"1\" captureUnit=\"A\" dataGroup=\"dgA2\"/>"),
                 bytes.constData());

        HSignalList read{true};
        ReadInto(read, bytes);
        QCOMPARE(read.Count(), 2);
        HSignalList back{false};
        for (HSignal* placeholder : read.Items())
            back.Append(placeholder);
        read.Clear();
        QVERIFY(ResolveDummySignals(back, fx.reference).isEmpty());
        QCOMPARE(fx.Names(back), QStringList({"sA2", "sA"}));

        // A file that names only sigIds (written before) gives the first
        // signal once and the next one for the second entry, never the
        // same signal twice.
        HSignalList old{false};
        old.Append(Placeholder(fx.ip1->Id(), 1));
        old.Append(Placeholder(fx.ip1->Id(), 1));
        old.Append(Placeholder(fx.ip1->Id(), 1));
        const QList<HUnresolvedSignal> dropped = ResolveDummySignals(old, fx.reference);
        QCOMPARE(fx.Names(old), QStringList({"sA", "sA2"}));
        QCOMPARE(dropped.size(), 1);
        QCOMPARE(dropped.first().reason, HUnresolvedSignal::Twice);
    }

    // What does not come back as the file named it is reported, with the
    // trigger condition that goes with it.
    void unresolvedEntriesSayWhy()
    {
        Fixture fx;
        HSignalList selected{false};
        selected.Append(Placeholder(fx.ip1->Id(), 2, QStringLiteral("B"), QStringLiteral("dgB")));
        selected.Append(Placeholder(fx.ip1->Id(), 3));  // sigId 3 belongs to ip2
        selected.Append(Placeholder(fx.ip2->Id(), 3, QStringLiteral("C"), QStringLiteral("renamed")));
        const QList<HUnresolvedSignal> lost = ResolveDummySignals(selected, fx.reference);
        QCOMPARE(fx.Names(selected), QStringList({"sB", "sC"}));
        QCOMPARE(lost.size(), 2);
        QCOMPARE(lost.at(0).reason, HUnresolvedSignal::NotInReference);
        QCOMPARE(lost.at(0).sigId, 3);
        QCOMPARE(lost.at(0).ipId, fx.ip1->Id());
        QCOMPARE(lost.at(1).reason, HUnresolvedSignal::OtherGroup);
        QCOMPARE(lost.at(1).dataGroup, QStringLiteral("renamed"));
        QCOMPARE(lost.at(1).takenInstead, fx.sC);

        HSignalList triggers{false};
        HDummySignal* gone = Placeholder(fx.ip1->Id(), 1, true);
        gone->GetTrigger()->SetOperation(6);
        gone->GetTrigger()->SetValue1(QStringLiteral("3"));
        gone->GetTrigger()->SetValue1Radix(QStringLiteral("dec"));
        gone->GetTrigger()->SetValue2(QStringLiteral("1f"));
        gone->GetTrigger()->SetValue2Radix(QStringLiteral("hex"));
        triggers.Append(gone);
        const QList<HUnresolvedSignal> trigger = ResolveDummySignals(triggers, selected);
        QVERIFY(triggers.Items().isEmpty());
        QCOMPARE(trigger.size(), 1);
        QCOMPARE(trigger.first().trigger, QStringLiteral("[...] 3 (dec) to 1f (hex)"));
    }
};

ZAR_TEST(SignalPlaceholdersTest)
#include "tst_signalplaceholders.moc"
