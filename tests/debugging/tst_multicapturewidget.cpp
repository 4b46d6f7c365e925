// The multi capture page as the user meets it: one row per capture unit,
// the selection, one start for every checked unit, each row's progress; and
// two units of the stand-in unit started together through the page.
#include "ZarTest.h"

#include "CaptureTestProject.h"
#include "tests/unitclient/ClientFixture.h"

#include "common/AppKeys.h"
#include "common/AppState.h"
#include "common/QProgressBar64.h"
#include "common/ZarLabels.h"
#include "debugging/CaptureControl.h"
#include "debugging/CaptureProgressTracking.h"
#include "debugging/DesignDebugging.h"
#include "debugging/MultiCaptureWidget.h"
#include "unitclient/DruneConnection.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QSignalSpy>
#include <QTimer>

using namespace CaptureTestProject;

namespace {

const QString Device = QStringLiteral("DRS-0001");

QList<FixtureSignal> Probes()
{
    return {{"bus", 8, true, true}, {"counter", 16, true, true}, {"slow_en", 1, true, true}};
}

QGridLayout* Table(MultiCaptureWidget* panel)
{
    return panel->findChild<QGridLayout*>(QStringLiteral("gridLayout"));
}

template <typename T>
T* Cell(MultiCaptureWidget* panel, int row, int column)
{
    QLayoutItem* item = Table(panel)->itemAtPosition(row, column);
    return item ? qobject_cast<T*>(item->widget()) : nullptr;
}

ClickableLabel* RowButton(MultiCaptureWidget* panel, int row, const char* name)
{
    QWidget* cell = Cell<QWidget>(panel, row, 2);
    return cell ? cell->findChild<ClickableLabel*>(QLatin1String(name)) : nullptr;
}

ClickableLabel* TopButton(MultiCaptureWidget* panel, const char* name)
{
    return panel->findChild<QWidget*>(QStringLiteral("multiCapture_groupBox"))
        ->findChild<ClickableLabel*>(QLatin1String(name));
}

QProgressBar64* Bar(MultiCaptureWidget* panel, int row)
{
    return Cell<QWidget>(panel, row, 4)->findChild<QProgressBar64*>();
}

QString Status(MultiCaptureWidget* panel, int row)
{
    return Cell<QLabel>(panel, row, 3)->text();
}

QList<qint32> Indexes(const CaptureTarget& target)
{
    QList<qint32> indexes;
    for (int i = 0; i < target.CaptureUnitIndexCount(); ++i)
        indexes << target.CaptureUnitIndex(i);
    return indexes;
}

}  // namespace

class MultiCaptureWidgetTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<CfgDB> projectHolder;
    std::unique_ptr<MultiCaptureWidget> panel;
    CfgDB& Project() { return *projectHolder; }

private Q_SLOTS:
    void init()
    {
        AppState::Instance()->setValue(AppKey::IpValidId, true);
        panel.reset();
        projectHolder = std::make_unique<CfgDB>();
        AddCaptureUnits(Project(), 3, Probes(), Device, 70);
        panel = std::make_unique<MultiCaptureWidget>();
        panel->SetProject(&Project());
        panel->UpdateCaptureUnits();
    }
    void cleanup() { panel.reset(); }

    void rowsFollowTheUnits()
    {
        QCOMPARE(panel->RowCount(), 3);
        const QString third = Cell<QLabel>(panel.get(), 3, 1)->text();
        QCOMPARE(third, Project().CoreInsertion()->CaptureUnits()->CaptureUnitAt(2)->DisplayName());
        CfgDBCaptureUnits* units = Project().CoreInsertion()->CaptureUnits();
        units->RemoveCaptureUnit(units->CaptureUnitAt(2));
        panel->UpdateCaptureUnits();
        QCOMPARE(panel->RowCount(), 2);
        for (int c = 0; c < 5; ++c)
            QVERIFY(!Table(panel.get())->itemAtPosition(3, c));
    }

    void selection()
    {
        auto* header = panel->findChild<QCheckBox*>(QStringLiteral("multiCapture_checkBox"));
        Cell<QCheckBox>(panel.get(), 1, 0)->click();
        Cell<QCheckBox>(panel.get(), 3, 0)->click();
        QCOMPARE(header->checkState(), Qt::PartiallyChecked);
        header->click();
        QCOMPARE(header->checkState(), Qt::Checked);
        QVERIFY(!header->isTristate());
        for (int r = 1; r <= 3; ++r)
            QVERIFY(Cell<QCheckBox>(panel.get(), r, 0)->isChecked());
    }

    // Rows 1 and 3 checked: one request naming units 0 and 2.
    void oneStartForTheCheckedUnits()
    {
        QSignalSpy start(panel.get(), &MultiCaptureWidget::StartCapture);
        QTest::mouseClick(TopButton(panel.get(), "immediateRun_label"), Qt::LeftButton);
        QCOMPARE(start.count(), 0);
        Cell<QCheckBox>(panel.get(), 1, 0)->click();
        Cell<QCheckBox>(panel.get(), 3, 0)->click();
        QTest::mouseClick(TopButton(panel.get(), "immediateRun_label"), Qt::LeftButton);
        QCOMPARE(start.count(), 1);
        const CaptureTarget target = start.first().at(0).value<CaptureTarget>();
        QCOMPARE(Indexes(target), (QList<qint32>{0, 2}));
        QCOMPARE(target.getDeviceSerialNr(), Device);
        QCOMPARE(start.first().at(1).toBool(), true);

        QTest::mouseClick(RowButton(panel.get(), 2, "triggerRun_label"), Qt::LeftButton);
        QCOMPARE(start.count(), 2);
        QCOMPARE(Indexes(start.last().at(0).value<CaptureTarget>()), (QList<qint32>{1}));
        QCOMPARE(start.last().at(1).toBool(), false);
    }

    void rowProgress()
    {
        CfgDBCaptureSettings& settings = Project().DesignDebugging()->CaptureUnitSettingsAt(1)->CaptureSettings();
        settings.SetNumberOfSegments(10);
        settings.SetSamplesPerSegmentBurst(1024);
        panel->SetRowProgressMaximum(CaptureTarget(Device, 70, 1), 1, 10, 1024);
        panel->SetUnitRunning(1, true);
        QVERIFY(!TopButton(panel.get(), "triggerRun_label")->isEnabled());
        QVERIFY(RowButton(panel.get(), 2, "stopRun_label")->isEnabled());
        panel->UnitProgress(1, Report(CaptureProgress::Capturing, 3, 100));
        QCOMPARE(Bar(panel.get(), 2)->Value64(), qint64(3169));
        QCOMPARE(Bar(panel.get(), 2)->Maximum64(), qint64(10240));
        panel->UnitProgress(1, Report(CaptureProgress::Encoding, 10, 0, 70));
        QCOMPARE(Bar(panel.get(), 2)->Value64(), qint64(70));
        QCOMPARE(Bar(panel.get(), 2)->Maximum64(), qint64(100));
        CaptureProgress done = Report(CaptureProgress::Done, 10, 0);
        done.transferAborted = true;
        done.encodingAborted = true;
        panel->UnitProgress(1, done);
        QCOMPARE(Status(panel.get(), 2), QStringLiteral("Done (transfer, encoding aborted)"));
        QCOMPARE(Bar(panel.get(), 2)->Value64(), qint64(100));
        QCOMPARE(Bar(panel.get(), 2)->Maximum64(), qint64(100));
        QVERIFY(!panel->AnyRunning());
        QVERIFY(TopButton(panel.get(), "triggerRun_label")->isEnabled());
    }

    void scriptMultiStart()
    {
        QCOMPARE(panel->StartCaptures({QStringLiteral("no such unit")}, true), -2);
        QSignalSpy start(panel.get(), &MultiCaptureWidget::StartCapture);
        const QString first = Cell<QLabel>(panel.get(), 1, 1)->text();
        const QString third = Cell<QLabel>(panel.get(), 3, 1)->text();
        connect(panel.get(), &MultiCaptureWidget::StartCapture, panel.get(), [this] {
            QTimer::singleShot(5, panel.get(), [this] {
                panel->UnitProgress(0, Report(CaptureProgress::Prefetching, 0, 0));
                panel->UnitProgress(2, Report(CaptureProgress::Prefetching, 0, 0));
            });
        });
        QSignalSpy log(panel.get(), &MultiCaptureWidget::Log);
        QCOMPARE(panel->StartCaptures({first, third}, false), 0);
        QCOMPARE(log.count(), 0);
        QCOMPARE(start.count(), 1);
        QCOMPARE(Indexes(start.first().at(0).value<CaptureTarget>()), (QList<qint32>{0, 2}));
        QVERIFY(!Cell<QCheckBox>(panel.get(), 2, 0)->isChecked());
        QVERIFY(panel->AnyRunning());
        QCOMPARE(panel->StartCaptures({first}, false), -1);
    }

    void noRowsKnowNoNames()
    {
        MultiCaptureWidget empty;
        QCOMPARE(empty.StartCaptures({}, false), -2);
    }
};

// The design-debugging page's multi capture panel starts two capture units
// of the stand-in unit with one request and follows both to their end.
class MultiCaptureRoadTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<DruneStandinProcess> unit;
    std::unique_ptr<DruneIntf> intf;
    CfgDB project;

private Q_SLOTS:
    void twoUnitsTogether()
    {
        using namespace ClientFixture;
        QJsonObject config = ClientFixture::Config();
        config[QStringLiteral("captureStepMs")] = 5;
        unit = StandinFixture::Start(QStringLiteral("multi"), config);
        QVERIFY(unit);
        AddCaptureUnits(project, 2, Probes(), Device, qint32(LogicalUnitUuid));
        for (int u = 0; u < 2; ++u) {
            CfgDBCaptureSettings& settings = project.DesignDebugging()->CaptureUnitSettingsAt(u)->CaptureSettings();
            settings.SetNumberOfSegments(2);
            settings.SetSamplesPerSegmentBurst(256);
            settings.SetTriggerPosition(10);
        }
        intf = std::make_unique<DruneIntf>(false, &project);
        Isolate(intf->Client(), *unit, QStringLiteral("multi"));
        DcCfgLink* link = AddUnit(*intf);
        QVERIFY(link);
        VERIFY_OK(ConnectUser(*intf, link, UserName, UserPassword));
        VERIFY_OK(ConnectSession(*intf, link, SessionUuid));
        AppState::Instance()->setValue(AppKey::IpValidId, true);

        CaptureControl control(&project, intf.get());
        DesignDebugging page;
        connect(&page, &DesignDebugging::StartCapture, &control, &CaptureControl::StartCapture);
        connect(&control, &CaptureControl::Progress, &page, &DesignDebugging::Progress);
        QSignalSpy log(&control, &CaptureControl::Log);
        QSignalSpy started(&page, &DesignDebugging::StartCapture);
        page.SetProject(&project);
        page.UpdateCaptureUnits(false);
        MultiCaptureWidget* panel = page.MultiCapture();
        QVERIFY(panel);
        for (int u = 0; u < 2; ++u)
            page.CaptureConfig(CaptureTarget(Device, qint32(LogicalUnitUuid), u), 2, 256);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        panel->findChild<QCheckBox*>(QStringLiteral("multiCapture_checkBox"))->click();
        QTest::mouseClick(TopButton(panel, "immediateRun_label"), Qt::LeftButton);
        QCOMPARE(started.count(), 1);
        QVERIFY(panel->AnyRunning());
        QVERIFY(ZarTest::WaitFor(
            [&] { return Status(panel, 1) == QStringLiteral("Done") && Status(panel, 2) == QStringLiteral("Done"); },
            30000));
        QCOMPARE(log.count(), 0);
        QVERIFY(!panel->AnyRunning());
        QCOMPARE(Bar(panel, 1)->Value64(), Bar(panel, 1)->Maximum64());
        QTRY_COMPARE_WITH_TIMEOUT(control.Tracking()->WorkerCount(), 0, 5000);
    }
    void cleanupTestCase()
    {
        intf.reset();
        unit.reset();
    }
};

ZAR_TEST(MultiCaptureWidgetTest)
ZAR_TEST(MultiCaptureRoadTest)
#include "tst_multicapturewidget.moc"
