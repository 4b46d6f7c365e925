// The capture settings panel as the user meets it: its form loaded from the
// project's record, edits checked against the unit's ranges, the run buttons
// and the progress display; and a real capture on the stand-in unit driven
// through the panel's buttons and followed to its end.
#include "ZarTest.h"

#include "CaptureTestProject.h"
#include "tests/unitclient/ClientFixture.h"

#include "common/AppKeys.h"
#include "common/AppPersistentSettings.h"
#include "common/AppState.h"
#include "common/QProgressBar64.h"
#include "common/ZarCircularProgress.h"
#include "common/ZarLabels.h"
#include "debugging/CaptureControl.h"
#include "debugging/CaptureProgressTracking.h"
#include "debugging/CaptureSettingsWidget.h"
#include "unitclient/DruneConnection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSlider>
#include <QTimer>

using namespace CaptureTestProject;

namespace {

const QString Serial = QStringLiteral("DRS-0001");

template <typename T>
T* Child(QWidget* parent, const char* name)
{
    T* child = parent->findChild<T*>(QLatin1String(name));
    if (!child)
        qWarning("no child %s", name);
    return child;
}

QString Text(QWidget* panel, const char* name)
{
    return Child<QLabel>(panel, name)->text();
}

QStringList Items(QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Types into a field and leaves it, as the user does.
void Enter(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    field->del();
    QTest::keyClicks(field, text);
    Q_EMIT field->editingFinished();
}

void Click(ClickableLabel* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

QString LogText(const QSignalSpy& spy)
{
    QStringList lines;
    for (const QList<QVariant>& args : spy)
        lines << args.at(0).toString();
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

// A project with one capture unit of 25 data bits and a panel bound to it.
struct PanelFixture
{
    CfgDB project;
    CfgDBCaptureUnit* unit = nullptr;
    CfgDBCaptureUnitSettings* unitSettings = nullptr;
    std::unique_ptr<CaptureSettingsWidget> panel;

    explicit PanelFixture(int fifoDepth = 1024, int counterWidth = 0)
    {
        AddCaptureUnits(project, 1, {{"bus", 8, true, true}, {"counter", 16, true, true}, {"slow_en", 1, true, true}},
                        Serial, 70);
        unit = project.CoreInsertion()->CaptureUnits()->CaptureUnitAt(0);
        unit->SetFifoDepth(fifoDepth);
        unit->SetCounterWidth(counterWidth);
        unitSettings = project.DesignDebugging()->CaptureUnitSettingsAt(0);
        panel = std::make_unique<CaptureSettingsWidget>();
        panel->SetCaptureUnit(project.CoreInsertion(), unit, unitSettings);
    }
    CfgDBCaptureSettings& Settings() { return unitSettings->CaptureSettings(); }
};

class CaptureSettingsWidgetTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        AppPersistentSettings().remove(QStringLiteral("Settings/DigitGrouping"));
        AppState::Instance()->setValue(AppKey::IpValidId, true);
    }

    void burstSizesFollowTheFifoDepth_data()
    {
        QTest::addColumn<int>("fifoDepth");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("1024") << 1024 << QStringList{"32", "64", "128", "256", "512", "1024"};
        QTest::newRow("below 32") << 16 << QStringList{};
        QTest::newRow("not a power of two") << 100 << QStringList{"32", "64"};
    }
    void burstSizesFollowTheFifoDepth()
    {
        QFETCH(int, fifoDepth);
        QFETCH(QStringList, items);
        PanelFixture f(fifoDepth);
        f.panel->UpdateFromSettings();
        QCOMPARE(Items(Child<QComboBox>(f.panel.get(), "samplesPerSegmentBurst_comboBox")), items);
    }

    // A record without captures gets the default size of the unit and
    // tells the pages about it.
    void emptyRecordGetsTheDefaultSize()
    {
        PanelFixture f(4096);
        f.Settings().SetNumberOfSegments(0);
        f.Settings().SetTriggerDelay(7);
        QSignalSpy config(f.panel.get(), &CaptureSettingsWidget::CaptureConfig);
        f.panel->UpdateFromSettings();
        QCOMPARE(Child<QLineEdit>(f.panel.get(), "numberOfSegments_lineEdit")->text(), QStringLiteral("10"));
        QCOMPARE(Child<QComboBox>(f.panel.get(), "samplesPerSegmentBurst_comboBox")->currentText(),
                 QStringLiteral("4096"));
        QCOMPARE(Child<QLineEdit>(f.panel.get(), "triggerPosition_lineEdit")->text(), QStringLiteral("1024"));
        QCOMPARE(Child<QLineEdit>(f.panel.get(), "triggerDelay_lineEdit")->text(), QStringLiteral("0"));
        QCOMPARE(f.Settings().NumberOfSegments(), quint64(10));
        QCOMPARE(f.Settings().SamplesPerSegmentBurst(), quint64(4096));
        QCOMPARE(f.Settings().TriggerPosition(), quint64(1024));
        QCOMPARE(f.Settings().TriggerDelay(), 0);
        QCOMPARE(config.count(), 1);
        const CaptureTarget target = config.first().at(0).value<CaptureTarget>();
        QCOMPARE(target.getDeviceSerialNr(), Serial);
        QCOMPARE(target.getLogicalUnit(), 70);
        QCOMPARE(target.CaptureUnitIndex(0), 0);
        QCOMPARE(config.first().at(1).toULongLong(), quint64(10));
        QCOMPARE(config.first().at(2).toULongLong(), quint64(4096));
    }

    void rangeLabelsBeforeAnyReply()
    {
        PanelFixture f;
        f.panel->UpdateFromSettings();
        for (const char* name : {"numberOfSegmentsRange_label", "samplesPerSegmentBurstRange_label",
                                 "samplesPerSegmentStreamingRange_label", "triggerPositionRange_label"})
            QCOMPARE(Text(f.panel.get(), name), QStringLiteral("The valid range is unkown"));
    }

    void triggerCounterLimits_data()
    {
        QTest::addColumn<int>("counterWidth");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("range");
        QTest::newRow("above 2^4") << 4 << "20" << "16" << "1  to  16";
        QTest::newRow("2^4 itself") << 4 << "16" << "16" << "1  to  16";
        QTest::newRow("zero") << 4 << "0" << "1" << "1  to  16";
        QTest::newRow("empty") << 4 << "" << "1" << "1  to  16";
        QTest::newRow("grouped bound") << 20 << "5" << "5" << "1  to  1,048,576";
        // A 32-bit counter: every value up to 2^32 itself, beyond an int.
        QTest::newRow("2^31 on 32 bits") << 32 << "2147483648" << "2147483648" << "1  to  4,294,967,296";
        QTest::newRow("three billion on 32 bits") << 32 << "3000000000" << "3000000000" << "1  to  4,294,967,296";
        QTest::newRow("2^32 on 32 bits") << 32 << "4294967296" << "4294967296" << "1  to  4,294,967,296";
        QTest::newRow("above 2^32") << 32 << "4294967297" << "4294967296" << "1  to  4,294,967,296";
        QTest::newRow("beyond 64 bits") << 32 << "99999999999999999999999" << "4294967296"
                                        << "1  to  4,294,967,296";
    }
    void triggerCounterLimits()
    {
        QFETCH(int, counterWidth);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, range);
        PanelFixture f(1024, counterWidth);
        f.panel->UpdateFromSettings();
        QCheckBox* enable = Child<QCheckBox>(f.panel.get(), "triggerCounter_checkBox");
        QVERIFY(enable->isEnabled());
        enable->click();
        QVERIFY(f.Settings().TriggerCounterEnable());
        QLineEdit* field = Child<QLineEdit>(f.panel.get(), "triggerCounter_lineEdit");
        QVERIFY(field->isEnabled());
        Enter(field, typed);
        QCOMPARE(field->text(), shown);
        QCOMPARE(f.Settings().TriggerCounterValue(), shown.toULongLong());
        QCOMPARE(Text(f.panel.get(), "triggerCounterRange_label"), range);
    }

    void noCounterDisablesTheRow()
    {
        PanelFixture f(1024, 0);
        f.Settings().SetTriggerCounterEnable(true);
        f.Settings().SetTriggerCounterValue(9);
        f.panel->UpdateFromSettings();
        QVERIFY(!Child<QCheckBox>(f.panel.get(), "triggerCounter_checkBox")->isEnabled());
        QCOMPARE(Text(f.panel.get(), "triggerCounterRange_label"), QStringLiteral("- to -"));
        QVERIFY(!f.Settings().TriggerCounterEnable());
        QCOMPARE(f.Settings().TriggerCounterValue(), quint64(1));
    }

    void digitGrouping_data()
    {
        QTest::addColumn<QVariant>("separator");
        QTest::addColumn<quint64>("high");
        QTest::addColumn<QString>("text");
        QTest::newRow("default comma") << QVariant() << (quint64(1) << 20) << "1  to  1,048,576";
        QTest::newRow("below 1000") << QVariant() << quint64(999) << "1  to  999";
        QTest::newRow("seven digits, dot") << QVariant(".") << quint64(1234567) << "1  to  1.234.567";
        QTest::newRow("empty stored") << QVariant("") << (quint64(1) << 20) << "1  to  1048576";
    }
    void digitGrouping()
    {
        QFETCH(QVariant, separator);
        QFETCH(quint64, high);
        QFETCH(QString, text);
        if (separator.isValid())
            AppPersistentSettings().setValue(QStringLiteral("Settings/DigitGrouping"), separator);
        QCOMPARE(CaptureSettingsWidget::RangeText(1, high), text);
    }

    // Without a unit to ask, typed values go into the record as they are,
    // 64-bit values included.
    void valuesWithoutRangesAreCommittedWhole()
    {
        PanelFixture f;
        f.panel->UpdateFromSettings();
        Enter(Child<QLineEdit>(f.panel.get(), "numberOfSegments_lineEdit"), QStringLiteral("4294967296"));
        QCOMPARE(f.Settings().NumberOfSegments(), quint64(4294967296));
        Enter(Child<QLineEdit>(f.panel.get(), "triggerPosition_lineEdit"), QStringLiteral("8589934597"));
        QCOMPARE(f.Settings().TriggerPosition(), quint64(8589934597));
        Enter(Child<QLineEdit>(f.panel.get(), "numberOfSegments_lineEdit"), QString());
        QCOMPARE(Child<QLineEdit>(f.panel.get(), "numberOfSegments_lineEdit")->text(), QStringLiteral("1"));
        QCOMPARE(f.Settings().NumberOfSegments(), quint64(1));
    }

    // The unit's answer goes into form and record; a trigger position range
    // beyond 32 bits scales the slider instead of wrapping it.
    void unitRangesTakeEffect()
    {
        PanelFixture f;
        f.panel->UpdateFromSettings();
        f.panel->SetRangesAvailable(true);
        const quint64 big = quint64(3) << 32;
        QObject::connect(f.panel.get(), &CaptureSettingsWidget::GetCaptureRanges,
                         [&](CaptureTarget, CaptureRangesRequest* request, CaptureRangesReply* reply, bool* done) {
                             reply->success = true;
                             reply->nrOfCapturesRange = {1, 8};
                             reply->nrOfCaptures = qMin<quint64>(request->nrOfCaptures, 8);
                             reply->samplesPerCaptureList = {32, 64, 128};
                             reply->samplesPerCapture = 64;
                             reply->triggerPositionRange = {0, big};
                             reply->triggerPosition = big - 1;
                             *done = true;
                         });
        Enter(Child<QLineEdit>(f.panel.get(), "numberOfSegments_lineEdit"), QStringLiteral("20"));
        QCOMPARE(Child<QLineEdit>(f.panel.get(), "numberOfSegments_lineEdit")->text(), QStringLiteral("8"));
        QCOMPARE(f.Settings().NumberOfSegments(), quint64(8));
        QCOMPARE(Items(Child<QComboBox>(f.panel.get(), "samplesPerSegmentBurst_comboBox")),
                 (QStringList{"32", "64", "128"}));
        QCOMPARE(f.Settings().SamplesPerSegmentBurst(), quint64(64));
        QCOMPARE(f.Settings().TriggerPosition(), big - 1);
        QCOMPARE(Text(f.panel.get(), "numberOfSegmentsRange_label"), QStringLiteral("1  to  8"));
        QCOMPARE(Text(f.panel.get(), "samplesPerSegmentBurstRange_label"), QStringLiteral("32  to  128"));
        QCOMPARE(Text(f.panel.get(), "triggerPositionRange_label"), QStringLiteral("0  to  12,884,901,888"));
        QSlider* slider = Child<QSlider>(f.panel.get(), "triggerPosition_horizontalSlider");
        QVERIFY(slider->maximum() > 0);
        QVERIFY(slider->value() > slider->maximum() / 2);
    }

    // Field and slider show the one trigger position a capture takes, from
    // every way the value comes: the unit's answer, the project's record
    // (a project opened again), a script, the user typing.
    void triggerPositionFieldAndSliderAgree()
    {
        PanelFixture f;
        f.panel->UpdateFromSettings();
        f.panel->SetRangesAvailable(true);
        quint64 answered = 255;
        QObject::connect(f.panel.get(), &CaptureSettingsWidget::GetCaptureRanges,
                         [&](CaptureTarget, CaptureRangesRequest* request, CaptureRangesReply* reply, bool* done) {
                             reply->success = true;
                             reply->nrOfCapturesRange = {1, 8};
                             reply->nrOfCaptures = 1;
                             reply->samplesPerCaptureList = {1024};
                             reply->samplesPerCapture = 1024;
                             reply->triggerPositionRange = {0, 1023};
                             reply->triggerPosition = request->triggerPositionChanged ? request->triggerPosition : answered;
                             *done = true;
                         });
        QLineEdit* field = Child<QLineEdit>(f.panel.get(), "triggerPosition_lineEdit");
        QSlider* slider = Child<QSlider>(f.panel.get(), "triggerPosition_horizontalSlider");
        const auto shows = [&](int value) { return field->text() == QString::number(value) && slider->value() == value; };
        QVERIFY(f.panel->RequestCaptureRanges());
        QVERIFY(shows(255));
        // The record of a project opened again.
        f.Settings().SetTriggerPosition(8);
        f.panel->UpdateFromSettings();
        QVERIFY2(shows(8), qPrintable(QStringLiteral("%1 / %2").arg(field->text()).arg(slider->value())));
        QCOMPARE(f.panel->TriggerPosition(), quint64(8));
        QCOMPARE(f.panel->SetTriggerPosition(100), 0);
        QVERIFY(shows(100));
        Enter(field, QStringLiteral("300"));
        QVERIFY(shows(300));
        QCOMPARE(f.Settings().TriggerPosition(), quint64(300));
        slider->setValue(40);
        QVERIFY(shows(40));
    }

    void triggerDelayKeepsItsRange_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::newRow("300") << "300" << 4;
        QTest::newRow("255") << "255" << 255;
        QTest::newRow("not a number") << "x" << 4;
    }
    void triggerDelayKeepsItsRange()
    {
        QFETCH(QString, typed);
        QFETCH(int, stored);
        PanelFixture f;
        f.Settings().SetTriggerDelay(4);
        f.panel->UpdateFromSettings();
        QLineEdit* field = Child<QLineEdit>(f.panel.get(), "triggerDelay_lineEdit");
        field->setText(typed);
        Q_EMIT field->editingFinished();
        QCOMPARE(f.Settings().TriggerDelay(), stored);
        QCOMPARE(field->text(), QString::number(stored));
    }

    void waveEncodingAndAutoExport()
    {
        PanelFixture f;
        f.Settings().SetAutoExportEnable(true);
        f.panel->UpdateFromSettings();
        QCheckBox* disable = Child<QCheckBox>(f.panel.get(), "disableWaveEncoding_checkBox");
        QCheckBox* autoExport = Child<QCheckBox>(f.panel.get(), "enableAutoExport_checkBox");
        QVERIFY(autoExport->isChecked());
        disable->click();
        QVERIFY(f.Settings().DisableWaveEncoding());
        QVERIFY(!autoExport->isChecked() && !autoExport->isEnabled());
        QVERIFY(!f.Settings().AutoExportEnable());
        disable->click();
        QVERIFY(!autoExport->isChecked() && autoExport->isEnabled());
        QCOMPARE(f.panel->SetAutoExportEnabled(true), 0);
        QCOMPARE(f.panel->SetFileFormatIndex(2), 0);
        QVERIFY(!Child<QComboBox>(f.panel.get(), "radix_comboBox")->isEnabled());
        QCOMPARE(f.panel->SetFileFormatIndex(1), 0);
        QVERIFY(Child<QComboBox>(f.panel.get(), "radix_comboBox")->isEnabled());
        QCOMPARE(f.panel->SetFileFormatIndex(3), -1);
        QCOMPARE(f.panel->SetSamplesPerSegment(1000), -1);
    }

    void progressDisplay()
    {
        PanelFixture f;
        f.Settings().SetNumberOfSegments(10);
        f.Settings().SetSamplesPerSegmentBurst(1024);
        f.panel->UpdateFromSettings();
        auto* bar = Child<QProgressBar64>(f.panel.get(), "progress_progressBar");
        auto* indicator = Child<ZarCircularProgress>(f.panel.get(), "running_widget");

        f.panel->Progress(Report(CaptureProgress::Capturing, 3, 100));
        QCOMPARE(f.panel->StatusText(), QStringLiteral("Capturing..."));
        QCOMPARE(Text(f.panel.get(), "captureValue_label"), QStringLiteral("3 of 10"));
        QCOMPARE(Text(f.panel.get(), "captureSampleValue_label"), QStringLiteral("100 of 1024"));
        QCOMPARE(bar->Value64(), qint64(3169));
        QCOMPARE(bar->Maximum64(), qint64(10240));
        QVERIFY(indicator->isAnimated());
        QVERIFY(Child<ClickableLabel>(f.panel.get(), "stopRun_label")->isEnabled());
        QVERIFY(!Child<ClickableLabel>(f.panel.get(), "triggerRun_label")->isEnabled());

        f.panel->Progress(Report(CaptureProgress::Capturing, 10, 0));
        QCOMPARE(Text(f.panel.get(), "captureSampleValue_label"), QStringLiteral("1024 of 1024"));
        QCOMPARE(bar->Value64(), bar->Maximum64());

        f.panel->Progress(Report(CaptureProgress::Transferring, 10, 0, 42));
        QCOMPARE(bar->Value64(), qint64(42));
        QCOMPARE(bar->Maximum64(), qint64(100));
    }

    // What the end of a capture shows, and whether the capture is deleted
    // from the unit (with a new signal database or without).
    void doneReports_data()
    {
        QTest::addColumn<CaptureProgress>("report");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("errorProperty");
        QTest::addColumn<int>("deletions");
        QTest::addColumn<bool>("updateSdf");
        CaptureProgress plain = Report(CaptureProgress::Done, 10, 0);
        QTest::newRow("plain") << plain << "Done" << false << 1 << true;
        CaptureProgress aborted = plain;
        aborted.transferAborted = true;
        aborted.encodingAborted = true;
        QTest::newRow("transfer, encoding aborted")
            << aborted << "Done (transfer, encoding aborted)" << false << 1 << false;
        CaptureProgress overflow = plain;
        overflow.overflow = true;
        QTest::newRow("overflow") << overflow << "Done with overflow" << true << 1 << true;
        // Never received: the capture stays on the unit, and it is not
        // told as done.
        CaptureProgress lost = plain;
        lost.networkError = true;
        lost.captureAborted = true;
        QTest::newRow("unit not reached")
            << lost << "Not received: the Drune could not be reached" << true << 0 << false;
    }
    void doneReports()
    {
        QFETCH(CaptureProgress, report);
        QFETCH(QString, status);
        QFETCH(bool, errorProperty);
        QFETCH(int, deletions);
        QFETCH(bool, updateSdf);
        PanelFixture f;
        f.Settings().SetNumberOfSegments(10);
        f.Settings().SetSamplesPerSegmentBurst(1024);
        f.panel->UpdateFromSettings();
        QSignalSpy deleted(f.panel.get(), &CaptureSettingsWidget::DeleteCapture);
        f.panel->Progress(Report(CaptureProgress::Capturing, 1, 1));
        f.panel->Progress(report);
        QCOMPARE(f.panel->StatusText(), status);
        QCOMPARE(Child<QLabel>(f.panel.get(), "statusValue_label")->property("error").toBool(), errorProperty);
        QVERIFY(!Child<ZarCircularProgress>(f.panel.get(), "running_widget")->isAnimated());
        QCOMPARE(deleted.count(), deletions);
        if (deletions)
            QCOMPARE(deleted.first().at(1).toBool(), updateSdf);
        // A finished capture shows a full bar; one not received keeps what
        // the unit last reported.
        QCOMPARE(Child<QProgressBar64>(f.panel.get(), "progress_progressBar")->Value64(),
                 report.networkError ? qint64(1024) : qint64(100));
    }

    // With manual download the capture waits on the unit until the user
    // downloads it; the deletion follows the download.
    void manualDownload()
    {
        PanelFixture f;
        f.Settings().SetNumberOfSegments(2);
        f.Settings().SetSamplesPerSegmentBurst(64);
        f.Settings().SetManualDataDownload(true);
        f.panel->UpdateFromSettings();
        QSignalSpy deleted(f.panel.get(), &CaptureSettingsWidget::DeleteCapture);
        QSignalSpy download(f.panel.get(), &CaptureSettingsWidget::DownloadData);
        QSignalSpy start(f.panel.get(), &CaptureSettingsWidget::Start);
        Click(Child<ClickableLabel>(f.panel.get(), "triggerRun_label"));
        QCOMPARE(start.count(), 1);
        QCOMPARE(start.first().at(1).toBool(), false);
        f.panel->Progress(Report(CaptureProgress::Capturing, 1, 1));
        f.panel->Progress(Report(CaptureProgress::Done, 2, 0));
        QCOMPARE(deleted.count(), 0);
        auto* button = Child<ClickableLabel>(f.panel.get(), "downloadData_label");
        QVERIFY(button->isEnabled());
        QCOMPARE(f.panel->ScriptDownloadData(), 0);
        QCOMPARE(download.count(), 1);
        QVERIFY(!button->isEnabled());
        QVERIFY(f.panel->ManuallyDownloadingData());
        QCOMPARE(f.panel->ScriptDownloadData(), -1);
        f.panel->Progress(Report(CaptureProgress::Transferring, 2, 0, 50));
        f.panel->Progress(Report(CaptureProgress::Done, 2, 0));
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(deleted.first().at(1).toBool(), true);
    }

    void scriptRunsFollowTheRunningState()
    {
        PanelFixture f;
        f.panel->UpdateFromSettings();
        QSignalSpy start(f.panel.get(), &CaptureSettingsWidget::Start);
        QSignalSpy stop(f.panel.get(), &CaptureSettingsWidget::Stop);
        QCOMPARE(f.panel->ScriptStop(), -1);
        f.panel->SetRunning(true);
        QCOMPARE(f.panel->ScriptTriggerRun(), -1);
        QCOMPARE(f.panel->ScriptImmediateRun(), -1);
        QCOMPARE(start.count(), 0);
        QCOMPARE(f.panel->ScriptStop(), 0);
        QCOMPARE(stop.count(), 1);
        f.panel->SetRunning(false);
        // A report that comes during the wait ends it at once.
        QObject::connect(f.panel.get(), &CaptureSettingsWidget::Start, f.panel.get(),
                         [&] { QTimer::singleShot(10, [&] { f.panel->Progress(Report(1, 0, 0)); }); });
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(f.panel->ScriptImmediateRun(), 0);
        QVERIFY(timer.elapsed() < 4000);
        QCOMPARE(start.count(), 1);
        QCOMPARE(start.first().at(1).toBool(), true);
    }

    void extendedWidthIpStreams()
    {
        PanelFixture f;
        f.project.CoreInsertion()->SetIpType(1);
        f.unit->SetStorageQualification(true);
        f.panel->UpdateFromSettings();
        f.panel->show();
        QCOMPARE(Child<QComboBox>(f.panel.get(), "transferMode_comboBox")->currentText(),
                 QStringLiteral("Stream to Probe"));
        QCOMPARE(f.Settings().TransferMode(), quint32(1));
        QVERIFY(!Child<QWidget>(f.panel.get(), "qualificationCounter_checkBox")->isVisible());
        QVERIFY(Child<QWidget>(f.panel.get(), "samplesPerSegmentStreaming_lineEdit")->isVisible());
        QVERIFY(!Child<QWidget>(f.panel.get(), "samplesPerSegmentBurst_comboBox")->isVisible());
    }
};

// The panel drives capture control against a stand-in unit: ranges from the
// unit, a trigger run from the button, progress followed to "Done" and the
// capture deleted from the unit afterwards.
class CaptureSettingsWidgetRoadTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<DruneStandinProcess> unit;
    std::unique_ptr<DruneIntf> intf;

private Q_SLOTS:
    void captureThroughThePanel()
    {
        using namespace ClientFixture;
        QJsonObject config = ClientFixture::Config();
        config[QStringLiteral("captureStepMs")] = 5;
        unit = StandinFixture::Start(QStringLiteral("panel"), config);
        QVERIFY(unit);
        PanelFixture f;
        intf = std::make_unique<DruneIntf>(false, &f.project);
        Isolate(intf->Client(), *unit, QStringLiteral("panel"));
        DcCfgLink* link = AddUnit(*intf);
        QVERIFY(link);
        VERIFY_OK(ConnectUser(*intf, link, UserName, UserPassword));
        VERIFY_OK(ConnectSession(*intf, link, SessionUuid));
        for (int u = 0; u < f.project.DesignDebugging()->Count(); ++u)
            f.project.DesignDebugging()->CaptureUnitSettingsAt(u)->SetTarget(
                CaptureTarget(Serial, qint32(LogicalUnitUuid), u));
        AddTriggerCondition(f.project, 0, QStringLiteral("bus"), CfgDBEquationSignal::Equal, QStringLiteral("55"),
                            QStringLiteral("hex"));
        AppState::Instance()->setValue(AppKey::ProbeConnected, true);
        AppState::Instance()->setValue(AppKey::ProbeUsed, true);
        AppState::Instance()->setValue(AppKey::IpValidId, true);

        CaptureControl control(&f.project, intf.get());
        CaptureSettingsWidget* panel = f.panel.get();
        connect(panel, &CaptureSettingsWidget::GetCaptureRanges, &control, &CaptureControl::GetCaptureRanges);
        connect(panel, &CaptureSettingsWidget::Start, &control, &CaptureControl::StartCapture);
        connect(panel, &CaptureSettingsWidget::Stop, &control,
                [&](CaptureTarget target) { control.StopCapture(target, false); });
        connect(panel, &CaptureSettingsWidget::DeleteCapture, &control, &CaptureControl::DeleteCapture);
        connect(&control, &CaptureControl::Progress, panel,
                [panel](RunningCapture, CaptureProgress progress) { panel->Progress(progress); });
        QSignalSpy log(&control, &CaptureControl::Log);
        QSignalSpy deleted(panel, &CaptureSettingsWidget::DeleteCapture);

        f.Settings().SetNumberOfSegments(0);
        panel->UpdateFromSettings();
        panel->SetRangesAvailable(true);
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        Enter(Child<QLineEdit>(panel, "numberOfSegments_lineEdit"), QStringLiteral("3"));
        QCOMPARE(f.Settings().NumberOfSegments(), quint64(3));
        QVERIFY(Text(panel, "numberOfSegmentsRange_label").startsWith(QStringLiteral("1  to  ")));
        QComboBox* burst = Child<QComboBox>(panel, "samplesPerSegmentBurst_comboBox");
        burst->setCurrentText(QStringLiteral("512"));
        QCOMPARE(f.Settings().SamplesPerSegmentBurst(), quint64(512));
        Enter(Child<QLineEdit>(panel, "triggerPosition_lineEdit"), QStringLiteral("100"));
        QCOMPARE(f.Settings().TriggerPosition(), quint64(100));

        QSignalSpy progress(&control, &CaptureControl::Progress);
        Click(Child<ClickableLabel>(panel, "triggerRun_label"));
        QVERIFY(ZarTest::WaitFor([&] { return progress.count() > 0; }, 5000));
        QVERIFY(Child<ClickableLabel>(panel, "stopRun_label")->isEnabled() || panel->StatusText() == "Done");
        QVERIFY2(ZarTest::WaitFor([&] { return panel->StatusText() == QStringLiteral("Done"); }, 30000),
                 qPrintable(panel->StatusText() + QLatin1Char('\n') + LogText(log)));
        QCOMPARE(log.count(), 0);
        QCOMPARE(Text(panel, "captureValue_label"), QStringLiteral("3 of 3"));
        QCOMPARE(Child<QProgressBar64>(panel, "progress_progressBar")->Value64(), qint64(100));
        QVERIFY(Child<ClickableLabel>(panel, "triggerRun_label")->isEnabled());
        QCOMPARE(deleted.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(control.Tracking()->WorkerCount(), 0, 5000);

        AppState::Instance()->setValue(AppKey::ProbeConnected, false);
        AppState::Instance()->setValue(AppKey::ProbeUsed, false);
        f.panel.reset();
    }
    void cleanupTestCase()
    {
        intf.reset();
        unit.reset();
    }
};

ZAR_TEST(CaptureSettingsWidgetTest)
ZAR_TEST(CaptureSettingsWidgetRoadTest)
#include "tst_capturesettingswidget.moc"
