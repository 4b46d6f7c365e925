// The signal lists of a project file name signals by IP id and sigId; once
// the IPs' own signals are loaded the placeholders are replaced by them.

#include "HCaptureFixture.h"
#include "ZarTest.h"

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
};

ZAR_TEST(SignalPlaceholdersTest)
#include "tst_signalplaceholders.moc"
