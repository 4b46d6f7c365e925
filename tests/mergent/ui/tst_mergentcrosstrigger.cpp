// The cross-triggering rows of the input tabs as a user meets them: files
// entered in the tabs, the counters that wrapped raised, the master chosen
// automatically or by the user, the offsets versus the master shown, and
// the commands that carry all this between the tabs and the window.
#include "../MgTestUtil.h"
#include "ZarTest.h"

#include "mergent/MgCmd.h"
#include "mergent/MgConfigFile.h"
#include "mergent/MgResultCodes.h"
#include "common/ZarMsgBox.h"
#include "mergent/ui/InputFileWidget.h"
#include "mergent/ui/InputFilesTabWidget.h"
#include "mergent/ui/MgMainWindow.h"
#include "mergent/ui/OutputFileWidget.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

using namespace MgTestUtil;

namespace {

QString Text(QWidget* tab, const char* name)
{
    auto* label = tab->findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("(missing)");
}

QCheckBox* MasterBox(QWidget* tab)
{
    return tab->findChild<QCheckBox*>(QStringLiteral("ctMaster_checkBox"));
}

void EnterPath(QWidget* tab, const QString& path)
{
    auto* edit = tab->findChild<QLineEdit*>(QStringLiteral("rawDataInfoFile_lineEdit"));
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, path);
    QTest::keyClick(edit, Qt::Key_Return);
}

}  // namespace

class MergentCrossTriggerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        RegisterMgErrorMessages();
        ZarMsgBox::setGuiEnabled(false);
        dir = FreshFolder(QStringLiteral("crosstrigger"));
    }

    // Loaded with cross-triggering on: wrapped counters are raised, the
    // lowest counter becomes the master, the others show their offset at
    // 100 MHz (10 ns a tick).
    void automaticMasterAndOffsets_data()
    {
        QTest::addColumn<QList<quint32>>("counters");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("master");
        QTest::addColumn<QStringList>("offsets");
        QTest::newRow("a counter that wrapped is raised by 2^20")
            << QList<quint32>{1048000, 100} << QStringList{"1048000", "1048676"} << 0 << QStringList{"-", "6760"};
        QTest::newRow("half a turn apart does not wrap")
            << QList<quint32>{500000, 100} << QStringList{"500000", "100"} << 1 << QStringList{"4999000", "-"};
        QTest::newRow("the first of equal lowest counters is master")
            << QList<quint32>{300, 200, 200} << QStringList{"300", "200", "200"} << 1 << QStringList{"1000", "-", "0"};
    }
    void automaticMasterAndOffsets()
    {
        QFETCH(QList<quint32>, counters);
        QFETCH(QStringList, shown);
        QFETCH(int, master);
        QFETCH(QStringList, offsets);
        MgMainWindow window;
        const ZarRes res = window.LoadConfigFile(WriteConfig(counters, true, -1));
        QVERIFY2(!res.HasError(), qPrintable(ZarRes(res).MessagesText(false)));
        InputFilesTabWidget* tabs = window.InputPage();
        QCOMPARE(tabs->FileTabCount(), counters.size());
        for (int i = 0; i < tabs->FileTabCount(); ++i) {
            QWidget* tab = tabs->widget(i);
            QCOMPARE(Text(tab, "ctCounterValue_label"), shown.at(i));
            QCOMPARE(Text(tab, "ctCounterFrequency_label"), QStringLiteral("100 MHz"));
            QCOMPARE(MasterBox(tab)->isChecked(), i == master);
            QVERIFY(!MasterBox(tab)->isEnabled());
            QCOMPARE(Text(tab, "ctOffsetVsMaster_label"), offsets.at(i));
        }
        // The generation reads the same offsets.
        QMap<QString, AlignmentEntry> map;
        MgCmdEmit emitter;
        connect(&emitter, &MgCmdEmit::Cmd, &window, &MgMainWindow::CmdHandler);
        QVERIFY(SendMgCmd(&emitter, new MgCmdGetOffsets(&map), MgCmdWaitMode::Wait));
        for (int i = 0; i < counters.size(); ++i) {
            const AlignmentEntry entry = map.value(tabs->FileTab(i)->FilePathInUse());
            QCOMPARE(entry.master, i == master);
            QCOMPARE(entry.masterOffsetNs, offsets.at(i) == QLatin1String("-") ? 0 : offsets.at(i).toLongLong());
        }
        // Read back as it was saved.
        QVERIFY(!window.IsModified());
    }

    // Counters spread evenly round the counter keep wrapping: after as many
    // rounds as tabs and one more the load reports it.
    void countersThatKeepWrappingAreReported()
    {
        MgMainWindow window;
        const ZarRes res = window.LoadConfigFile(WriteConfig({0, 349525, 699050}, true, -1));
        QVERIFY(res.HasCode(MgCode::CrossTriggerRange));
    }

    // Files entered in the tabs of a fresh window: each load recomputes.
    void filesEnteredInTabs()
    {
        MgMainWindow window;
        const QString a = Capture(QStringLiteral("unitA"), 1048000, 100000000);
        const QString b = Capture(QStringLiteral("unitB"), 100, 100000000);
        InputFilesTabWidget* tabs = window.InputPage();
        EnterPath(tabs->widget(0), a);
        tabs->TabButton(1)->click();
        QCOMPARE(tabs->FileTabCount(), 2);
        EnterPath(tabs->widget(1), b);
        QCOMPARE(Text(tabs->widget(0), "ctCounterValue_label"), QStringLiteral("1048000"));
        QCOMPARE(Text(tabs->widget(1), "ctCounterValue_label"), QStringLiteral("1048676"));
        QVERIFY(MasterBox(tabs->widget(0))->isChecked());
        QCOMPARE(Text(tabs->widget(1), "ctOffsetVsMaster_label"), QStringLiteral("6760"));

        // The same file once more, in a third tab: refused, field emptied.
        tabs->TabButton(2)->click();
        QSignalSpy messages(ZarMsgBox::Instance(), &ZarMsgBox::MessageChannel);
        EnterPath(tabs->widget(2), b);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().first().toString(), QStringLiteral("A raw data file can only be added once to the project."));
        QVERIFY(tabs->widget(2)->findChild<QLineEdit*>(QStringLiteral("rawDataInfoFile_lineEdit"))->text().isEmpty());
        QVERIFY(tabs->FileTab(2)->FilePathInUse().isEmpty());
        // The frequency of 156.25 MHz as the tab shows it.
        const QString c = Capture(QStringLiteral("unitC"), 1048100, 156250000);
        EnterPath(tabs->widget(2), c);
        QCOMPARE(Text(tabs->widget(2), "ctCounterFrequency_label"), QStringLiteral("156.25 MHz"));
        QCOMPARE(Text(tabs->widget(2), "ctCounterValue_label"), QStringLiteral("1048100"));
    }

    // Without cross-triggering the user picks the master; picking another
    // clears the first with a note, and without any master no offset shows.
    void userChoosesTheMaster()
    {
        MgMainWindow window;
        QVERIFY(!window.LoadConfigFile(WriteConfig({1000, 1500}, false, -1)).HasError());
        InputFilesTabWidget* tabs = window.InputPage();
        QVERIFY(MasterBox(tabs->widget(0))->isEnabled());
        QVERIFY(!MasterBox(tabs->widget(0))->isChecked());
        QVERIFY(!MasterBox(tabs->widget(1))->isChecked());
        QCOMPARE(Text(tabs->widget(0), "ctOffsetVsMaster_label"), QStringLiteral("-"));
        QCOMPARE(Text(tabs->widget(1), "ctOffsetVsMaster_label"), QStringLiteral("-"));

        MasterBox(tabs->widget(0))->click();
        QVERIFY(tabs->FileTab(0)->IsMaster());
        QCOMPARE(Text(tabs->widget(1), "ctOffsetVsMaster_label"), QStringLiteral("5000"));
        QVERIFY(window.IsModified());

        QSignalSpy messages(ZarMsgBox::Instance(), &ZarMsgBox::MessageChannel);
        MasterBox(tabs->widget(1))->click();
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().first().toString(), QStringLiteral("Disabled cross-trigger master in tab 'File 1'."));
        QVERIFY(!MasterBox(tabs->widget(0))->isChecked());
        QVERIFY(MasterBox(tabs->widget(1))->isChecked());
        QVERIFY(!tabs->FileTab(0)->IsMaster());
        // The slave's counter is below the master's: the calculator takes
        // it round the counter once (2^20 - 1 ticks): 1000 + 1048575 - 1500 = 1048075 ticks.
        QCOMPARE(Text(tabs->widget(0), "ctOffsetVsMaster_label"), QStringLiteral("10480750"));
        QCOMPARE(Text(tabs->widget(1), "ctOffsetVsMaster_label"), QStringLiteral("-"));

        MasterBox(tabs->widget(1))->click();
        QVERIFY(!tabs->FileTab(1)->IsMaster());
        QCOMPARE(Text(tabs->widget(0), "ctOffsetVsMaster_label"), QStringLiteral("-"));
        QCOMPARE(Text(tabs->widget(1), "ctOffsetVsMaster_label"), QStringLiteral("-"));
    }

    // "Use cross-triggering" on the output page decides who picks the master.
    void useCrossTriggeringLocksTheMasterBoxes()
    {
        MgMainWindow window;
        QVERIFY(!window.LoadConfigFile(WriteConfig({1000, 1500}, false, -1)).HasError());
        InputFilesTabWidget* tabs = window.InputPage();
        auto* use = window.OutputPage()->findChild<QCheckBox*>(QStringLiteral("useCrossTriggering_checkBox"));
        QVERIFY(use);
        QVERIFY(!use->isChecked());
        use->click();
        QVERIFY(tabs->AutomaticMaster());
        QVERIFY(!MasterBox(tabs->widget(0))->isEnabled());
        QVERIFY(!MasterBox(tabs->widget(1))->isEnabled());
        use->click();
        QVERIFY(MasterBox(tabs->widget(0))->isEnabled());
        QVERIFY(MasterBox(tabs->widget(1))->isEnabled());
    }

    // What the output check and a tab ask of the input page, through the
    // window's handler.
    void inputPageAnswersQuestions()
    {
        MgMainWindow window;
        QVERIFY(!window.LoadConfigFile(WriteConfig({1000, 1500}, true, -1)).HasError());
        MgCmdEmit emitter;
        connect(&emitter, &MgCmdEmit::Cmd, &window, &MgMainWindow::CmdHandler);
        const MgInputConfig second = window.InputPage()->FileTab(1)->WriteRawFile(QString());

        InputFileInfo info;
        QVERIFY(SendMgCmd(&emitter, new MgCmdGetFileInfo(qint32(second.id), &info), MgCmdWaitMode::Wait));
        QVERIFY(info.known);
        QCOMPARE(info.rawInfoPath, second.rawInfoPath);
        QCOMPARE(info.label, QStringLiteral("U1"));
        InputFileInfo none;
        QVERIFY(SendMgCmd(&emitter, new MgCmdGetFileInfo(99, &none), MgCmdWaitMode::Wait));
        QVERIFY(!none.known);
        QVERIFY(none.rawInfoPath.isEmpty());

        QList<InputSignalInfo> inputSignals;
        QVERIFY(SendMgCmd(&emitter, new MgCmdGetInputSignals(&inputSignals), MgCmdWaitMode::Wait));
        QCOMPARE(inputSignals.size(), 2);
        QCOMPARE(inputSignals.at(1), (InputSignalInfo{qint32(second.id), QStringLiteral("s_unit1"), 8, 0}));

        bool used = false;
        QVERIFY(SendMgCmd(&emitter, new MgCmdIsFileUsed(second.rawInfoPath, &used), MgCmdWaitMode::Wait));
        QVERIFY(used);
        bool otherUsed = false;
        QVERIFY(SendMgCmd(&emitter, new MgCmdIsFileUsed(dir + QStringLiteral("/other.rawi"), &otherUsed),
                          MgCmdWaitMode::Wait));
        QVERIFY(!otherUsed);
    }

private:
    QString Capture(const QString& name, quint32 counter, quint64 frequency) const
    {
        RawCapturePlan plan;
        plan.signalList = {{QStringLiteral("s_") + name, 8, 0}};
        plan.samplesPerCapture = 16;
        plan.crossTriggerFrequency = frequency;
        return WriteCapture(dir + QLatin1Char('/') + name, plan, QByteArray(32, '\0'), counter);
    }

    QString WriteConfig(const QList<quint32>& counters, bool useCrossTriggering, int master) const
    {
        MgConfig config;
        for (int i = 0; i < counters.size(); ++i) {
            MgInputConfig input;
            input.id = quint32(i + 2);
            input.title = QStringLiteral("File %1").arg(i + 1);
            input.rawInfoPath = Capture(QStringLiteral("unit%1").arg(i), counters.at(i), 100000000);
            input.label = QStringLiteral("U%1").arg(i);
            input.master = i == master;
            config.inputs << input;
        }
        config.output.fileName = dir + QStringLiteral("/out.sdf");
        config.output.useCrossTriggering = useCrossTriggering;
        const QString path = dir + QStringLiteral("/cfg.mgc");
        return MgConfigFile::WriteFile(path, config).HasError() ? QString() : path;
    }

    QString dir;
};

ZAR_TEST(MergentCrossTriggerTest)
#include "tst_mergentcrosstrigger.moc"
