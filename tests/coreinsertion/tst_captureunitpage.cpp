// The capture unit page: the placeholder probes of the RTL flow, the
// extended sampling frequency limit, the record fields its widgets write,
// the script setters with their refusals, and the status panel.
#include "CaptureFixture.h"

#include "coreinsertion/CaptureUnit.h"
#include "coreinsertion/CaptureUnitStatus.h"
#include "coreinsertion/NrOfItemsLineEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalSpy>

namespace {

struct UnitPage : CaptureFixture
{
    explicit UnitPage(int flow)
    {
        project.SetFlow(flow);
        page.resize(500, 800);
        page.SetCfg(project.ProbesDictionary(), project.CoreInsertion(), unit, flow);
        page.show();
    }
    template <class W>
    W* Child(const char* name)
    {
        return page.findChild<W*>(QLatin1String(name));
    }
    QStringList GroupNames(int group) const
    {
        QStringList names;
        for (const CfgDBCaptureUnitSignal* signal : unit->DataGroupAt(group)->Signals())
            names.append(signal->Probe()->Name() + (signal->Trigger() ? QString() : QStringLiteral(" (data)")));
        return names;
    }
    CaptureUnit page;
};

QStringList Placeholders(const QString& kind, int first, int last, const QString& suffix = QString())
{
    QStringList names;
    for (int i = first; i <= last; ++i)
        names.append(QStringLiteral("cu0_dg0_%1[%2]%3").arg(kind).arg(i).arg(suffix));
    return names;
}

}  // namespace

class CaptureUnitPageTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { ZarMsgBox::setGuiEnabled(false); }

    void rtlPlaceholdersFollowTheCounts()
    {
        UnitPage f(1);
        QCOMPARE(f.page.SetNrOfDataProbes(8), 0);
        QCOMPARE(f.page.SetNrOfDataOnlyProbes(2), 0);
        QCOMPARE(f.GroupNames(0), Placeholders("Trig", 0, 5) + Placeholders("Data", 0, 1, " (data)"));
        QCOMPARE(f.unit->DataMinusTriggerWidth(), 2);

        QCOMPARE(f.page.SetNrOfDataProbes(10), 0);
        QCOMPARE(f.GroupNames(0), Placeholders("Trig", 0, 5) + Placeholders("Data", 0, 3, " (data)"));
    }

    void moreDataOnlyProbesTurnTriggersIntoData()
    {
        UnitPage f(1);
        f.page.SetNrOfDataProbes(8);
        f.page.SetNrOfDataOnlyProbes(2);
        QCOMPARE(f.page.SetNrOfDataOnlyProbes(3), 0);
        QCOMPARE(f.GroupNames(0), Placeholders("Trig", 0, 4) + Placeholders("Data", 0, 2, " (data)"));
        int count = -1;
        f.page.NrOfDataOnlyProbes(count);
        QCOMPARE(count, 3);
        // Back to none: every probe triggers again.
        QCOMPARE(f.page.SetNrOfDataOnlyProbes(0), 0);
        QCOMPARE(f.GroupNames(0), Placeholders("Trig", 0, 7));
    }

    void aWideSignalAcrossTheBoundaryIsSplit()
    {
        UnitPage f(1);
        f.AddSignals(4);
        CfgDBProbe* wide = f.project.ProbesDictionary()->AddProbe(QStringLiteral("w[3..0]"), 4);
        f.group->AddSignal(new CfgDBCaptureUnitSignal(wide, true, true));
        f.unit->UpdateMaxGroupWidths();
        f.unit->SetDataOnlyProbesEnable(true);
        f.page.NrOfDataOnlyProbesChanged(2);
        QCOMPARE(f.GroupNames(0), (QStringList{"s0", "s1", "s2", "s3", "cu0_dg0_Trig[4]", "cu0_dg0_Trig[5]",
                                               "cu0_dg0_Data[0] (data)", "cu0_dg0_Data[1] (data)"}));
    }

    void everyGroupGetsItsOwnPlaceholders()
    {
        UnitPage f(1);
        f.unit->AddDataGroup();
        f.page.SetNrOfDataProbes(2);
        QCOMPARE(f.GroupNames(1), (QStringList{"cu0_dg1_Trig[0]", "cu0_dg1_Trig[1]"}));
    }

    void extendedSamplingFrequencyLimit()
    {
        UnitPage f(0);
        f.AddSignals(1, 1025);
        BoxTexts boxes;
        QCheckBox* esf = f.Child<QCheckBox>("extendedSamplingFrequency_checkBox");
        esf->click();
        QVERIFY(!esf->isChecked());
        QVERIFY(!f.unit->ExtendedSamplingFrequency());
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY(boxes.texts.first().contains(QStringLiteral(
            "The number of probes is limited to 1024 when enabling the extended sampling frequency feature.")));
    }

    void scriptSwitchesActAsClicks()
    {
        UnitPage f(0);
        QCOMPARE(f.page.SetExtendedSamplingFrequency(true), 0);
        QVERIFY(f.unit->ExtendedSamplingFrequency());
        QCOMPARE(f.page.SetLinkBandwidthOptimization(true), 0);
        QVERIFY(f.unit->LinkBandwidthOptimization());
        QCOMPARE(f.page.SetDataInputResync(true), 0);
        QVERIFY(f.unit->DataResync());
        QCOMPARE(f.page.SetStorageQualification(true), 0);
        QCOMPARE(f.unit->NrOfTriggerUnits(), 2);
    }

    void widgetsWriteTheRecord()
    {
        UnitPage f(0);
        QSignalSpy updated(&f.page, &CaptureUnit::CfgUpdated);
        f.Child<QComboBox>("FifoDepth_comboBox")->setCurrentText(QStringLiteral("8192"));
        QCOMPARE(f.unit->FifoDepth(), 8192);
        f.Child<QComboBox>("CounterWidth_comboBox")->setCurrentIndex(12);
        QCOMPARE(f.unit->CounterWidth(), 12);
        QLineEdit* frequency = f.Child<QLineEdit>("SamplingClockFrequency_lineEdit");
        frequency->setText(QStringLiteral("156.25"));
        Q_EMIT frequency->editingFinished();
        QCOMPARE(f.unit->SamplingFrequency(), quint64(156250000));
        QVERIFY(updated.size() >= 3);
    }

    // A frequency below 1 Hz is none in whole hertz: said, and the earlier
    // frequency stays in the record and the field.
    void frequencyBelowOneHertzIsSaid()
    {
        UnitPage f(0);
        QLineEdit* frequency = f.Child<QLineEdit>("SamplingClockFrequency_lineEdit");
        frequency->setText(QStringLiteral("156.25"));
        Q_EMIT frequency->editingFinished();
        QStringList said;
        const QMetaObject::Connection link = connect(ZarMsgBox::Instance(), &ZarMsgBox::MessageChannel, this,
                                                     [&said](const QString& text) { said << text; });
        frequency->setText(QStringLiteral("0.0000001"));
        Q_EMIT frequency->editingFinished();
        disconnect(link);
        QCOMPARE(f.unit->SamplingFrequency(), quint64(156250000));
        QCOMPARE(frequency->text(), QStringLiteral("156.25"));
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.first().contains(QStringLiteral("A clock frequency of 0.0000001 MHz is below 1 Hz")),
                 qPrintable(said.first()));
        // 1 Hz itself is taken.
        frequency->setText(QStringLiteral("0.000001"));
        Q_EMIT frequency->editingFinished();
        QCOMPARE(f.unit->SamplingFrequency(), quint64(1));
    }

    void recordLoadsIntoTheWidgets()
    {
        CaptureFixture base;
        base.unit->SetNrOfPipes(8);
        base.unit->SetFifoDepth(4096);
        CaptureUnit page;
        page.SetCfg(base.project.ProbesDictionary(), base.project.CoreInsertion(), base.unit, 0);
        QCOMPARE(page.findChild<QComboBox*>(QStringLiteral("NrOfDataPipes_comboBox"))->currentText(),
                 QStringLiteral("8"));
        QCOMPARE(page.findChild<QComboBox*>(QStringLiteral("FifoDepth_comboBox"))->currentIndex(), 2);
        QCOMPARE(page.SetNrOfPipes(8), 0);
        QCOMPARE(page.SetNrOfPipes(9), -1);
    }

    void scriptRefusals_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<int>("value");
        QTest::newRow("a negative probe count") << "nr_of_data_probes" << -3;
        QTest::newRow("no probes at all") << "nr_of_data_probes" << 0;
        QTest::newRow("past the probe limit") << "nr_of_data_probes" << 2049;
        QTest::newRow("no data group") << "nr_of_data_groups" << 0;
        QTest::newRow("seventeen data groups") << "nr_of_data_groups" << 17;
        QTest::newRow("negative data-only probes") << "nr_of_data_only_probes" << -1;
        QTest::newRow("counter width 33") << "event_counter_width" << 33;
        QTest::newRow("a FIFO depth not offered") << "fifo_depth" << 3000;
    }
    void scriptRefusals()
    {
        QFETCH(QString, property);
        QFETCH(int, value);
        UnitPage f(1);
        f.page.SetNrOfDataProbes(4);
        const QStringList before = f.GroupNames(0);
        int result = 0;
        if (property == QLatin1String("nr_of_data_probes"))
            result = f.page.SetNrOfDataProbes(value);
        else if (property == QLatin1String("nr_of_data_groups"))
            result = f.page.SetNrOfDataGroups(value);
        else if (property == QLatin1String("nr_of_data_only_probes"))
            result = f.page.SetNrOfDataOnlyProbes(value);
        else if (property == QLatin1String("event_counter_width"))
            result = f.page.SetEventCounterWidth(value);
        else
            result = f.page.SetFifoDepth(value);
        QCOMPARE(result, -1);
        QCOMPARE(f.GroupNames(0), before);
        QCOMPARE(f.unit->NrOfDataGroups(), 1);
    }

    void statusPanel()
    {
        UnitPage f(0);
        f.AddSignals(4, 2);
        f.unit->AddDataGroup();
        f.page.UpdateFromCfg();
        // All four upstream lanes: no suggestion to enable more.
        QVERIFY(!f.page.Status()->Lines(0).join(' ').contains(QStringLiteral("more upstream transceiver lanes")));
        f.project.CoreInsertion()->LinkSettings()->Upstream().SetMgtEnabled(3, false);
        f.page.UpdateFromCfg();
        CaptureUnitStatus* status = f.page.Status();
        // No sampling clock yet: the probe row asks for it.
        QCOMPARE(status->Table()->item(1, 1)->text(), QStringLiteral("?"));
        QCOMPARE(status->Table()->item(1, 1)->toolTip(),
                 QStringLiteral("Enter the sampling clock to calculate the maximum number of probes for streaming."));
        QVERIFY(status->Lines(0).contains(QStringLiteral("Streaming is not possible with the current configuration.")));
        QVERIFY(status->Lines(0).contains(QStringLiteral("The upstream bandwidth can be increased by enabling more "
                                                         "upstream transceiver lanes in the link configuration.")));
        const QList<ProgressLine*> lines = status->ProgressLines();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0)->ValueText(), QStringLiteral("(8 / 8)"));
        QCOMPARE(lines.at(1)->ValueText(), QStringLiteral("(0 / 8)"));
        QCOMPARE(status->Lines(2), (QStringList{"Data group \"Data Group 2\" is not optimally used.",
                                                "Consider adding probes to this data group to use the link bandwidth "
                                                "optimally."}));
    }
};

ZAR_TEST(CaptureUnitPageTest)
#include "tst_captureunitpage.moc"
