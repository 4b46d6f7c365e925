// The link diagnostics: the colour scale and the eye of the eye-scan views,
// the dialog's tabs and routing, and the IBERT panel against a stand-in
// unit process with a session connected for IBERT: the commands that
// showing it sends, the counters, and an eye scan that ends by itself.

#include "AdminFixture.h"

#include "admin/EyeScanViews.h"
#include "admin/IbertWidget.h"
#include "admin/LinkDiagnosticsDialog.h"
#include "admin/PollIbert.h"
#include "common/ZarTableWidget.h"
#include "unitclient/DcCmd.h"

#include <QComboBox>
#include <QGridLayout>
#include <QPushButton>
#include <QTabWidget>

using namespace AdminFixture;

namespace {

// Writes a picture of the widget when ZAR_SNAPSHOT_DIR names a folder.
void Snapshot(QWidget* widget, const QString& name)
{
    const QString dir = qEnvironmentVariable("ZAR_SNAPSHOT_DIR");
    if (!dir.isEmpty() && QDir().mkpath(dir))
        widget->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

DsEyeScanValue::Value Point(quint32 chId, quint32 x, quint32 y, double value)
{
    DsEyeScanValue::Value point;
    point.chId = chId;
    point.xPos = x;
    point.yPos = y;
    point.value = value;
    return point;
}

// What the panel sent, in order: "config", "config reset", "start",
// "stop", "state", "scan start" ...
QString Describe(const DcCmd* cmd)
{
    if (const auto* ibert = qobject_cast<const DcCmdIbert*>(cmd)) {
        if (ibert->config) {
            bool reset = false;
            for (const DsIbertChannelCfg& cfg : ibert->config->channels)
                reset = reset || cfg.resetStats;
            return reset ? QStringLiteral("config reset %1").arg(ibert->config->channels.size())
                         : QStringLiteral("config %1").arg(ibert->config->channels.size());
        }
        if (ibert->control)
            return ibert->control->control.start ? QStringLiteral("start") : QStringLiteral("stop");
        if (ibert->state)
            return QStringLiteral("state");
    }
    if (const auto* scan = qobject_cast<const DcCmdEyeScan*>(cmd))
        return scan->control && scan->control->cfg.start ? QStringLiteral("scan start") : QStringLiteral("scan stop");
    if (qobject_cast<const DcCmdEyeScanValue*>(cmd))
        return QStringLiteral("values");
    if (qobject_cast<const DcCmdSessionConnection*>(cmd))
        return QStringLiteral("session");
    return QStringLiteral("other");
}

}  // namespace

class EyeScanViewsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void colourOfValue_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("entry");
        QTest::newRow("half takes the top") << 0.5 << 0;
        QTest::newRow("zero takes the bottom") << 0.0 << 11;
        // The thresholds are single-precision: 0.05 lies just below
        // "5.0e-02", 0.01 just above "1.0e-02".
        QTest::newRow("0.05 below its threshold") << 0.05 << 2;
        QTest::newRow("0.01 above its threshold") << 0.01 << 2;
        QTest::newRow("between two thresholds") << 0.002 << 4;
    }
    void colourOfValue()
    {
        QFETCH(double, value);
        QFETCH(int, entry);
        EyeScanScale scale;
        QCOMPARE(EyeScanScale::EntryFor(value), entry);
        QCOMPARE(scale.ColorFor(value), EyeScanScale::EntryColour(entry));
    }

    // A 2 x 2 grid: raw quadrants while points arrive, the smooth image
    // once complete, black again when a new scan starts.
    void eyeOfFourPoints()
    {
        EyeScanWidget view;
        view.resize(300, 200);
        view.show();
        EyeScanEye* eye = view.Eye();
        view.SetRunning(true);
        eye->SetSize(2, 2);
        eye->SetValue(Point(0, 0, 0, 0.5));
        eye->SetValue(Point(0, 1, 0, 0.0));
        eye->SetValue(Point(0, 9, 9, 0.0));
        QCOMPARE(eye->TileCount(), 0);
        eye->SetValue(Point(0, 0, 1, 0.002));
        eye->SetValue(Point(0, 1, 1, 0.05));
        QCOMPARE(eye->TileCount(), 1);
        QVERIFY(eye->Complete());
        QVERIFY(!eye->ShowsSmooth());
        QImage raw = eye->grab().toImage();
        QCOMPARE(raw.pixelColor(2, 2), EyeScanScale::EntryColour(0));
        QCOMPARE(raw.pixelColor(raw.width() - 3, 2), EyeScanScale::EntryColour(11));

        view.SetRunning(false);
        QVERIFY(eye->ShowsSmooth());
        const QVector<double> smooth = eye->Interpolate(eye->width() + 1, eye->height() + 1);
        QCOMPARE(smooth.first(), 0.5);
        QImage image = eye->grab().toImage();
        QCOMPARE(image.pixelColor(0, 0), EyeScanScale::EntryColour(0));
        Snapshot(&view, QStringLiteral("EyeScanWidget"));

        view.TypeBox()->setCurrentIndex(1);
        QVERIFY(!eye->ShowsSmooth());
        view.TypeBox()->setCurrentIndex(0);
        QVERIFY(eye->ShowsSmooth());

        view.SetRunning(true);
        QVERIFY(!eye->Complete());
        QCOMPARE(eye->TileCount(), 0);
        QCOMPARE(eye->grab().toImage().pixelColor(5, 5), QColor(Qt::black));
    }

    // Resizing keeps the measured values and rebuilds the tiles.
    void resizeKeepsValues()
    {
        EyeScanEye eye;
        eye.resize(100, 100);
        eye.SetRunning(true);
        eye.SetSize(3, 3);
        for (quint32 x = 0; x < 3; ++x)
            for (quint32 y = 0; y < 2; ++y)
                eye.SetValue(Point(0, x, y, 0.001));
        QCOMPARE(eye.TileCount(), 2);
        eye.resize(200, 150);
        QCOMPARE(eye.Value(2, 1), 0.001);
        QCOMPARE(eye.TileCount(), 2);
    }

    // From 2 to 8 columns, four channels sit in one row, one label each.
    void overviewColumns()
    {
        EyeScanOverviewWidget overview({0, 1, 2, 3});
        QGridLayout* grid = overview.Grid();
        QCOMPARE(grid->rowCount(), 2);
        overview.findChild<QComboBox*>(QStringLiteral("columns_comboBox"))->setCurrentText(QStringLiteral("8"));
        QCOMPARE(overview.Columns(), 8);
        int firstRow = 0;
        for (int i = 0; i < grid->count(); ++i) {
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(i, &row, &column, &rows, &columns);
            firstRow += row == 0 ? 1 : 0;
        }
        QCOMPARE(firstRow, 4);
        int labels = 0;
        for (QLabel* label : overview.findChildren<QLabel*>())
            labels += label->text().startsWith(QLatin1String("Channel ")) ? 1 : 0;
        QCOMPARE(labels, 4);
    }
};

class LinkDiagnosticsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Channels 0 to 2: an overview and three channel tabs numbered from 1,
    // and the panel's rows with the same numbers; sizes and points reach
    // the tab and the overview cell.
    void tabsAndRouting()
    {
        LinkDiagnosticsDialog dialog(nullptr, nullptr, {0, 1, 2}, {269, 336, 407}, 999);
        QTabWidget* tabs = dialog.Tabs();
        QStringList names;
        for (int i = 0; i < tabs->count(); ++i)
            names << tabs->tabText(i);
        QCOMPARE(names, (QStringList{QStringLiteral("Overview"), QStringLiteral("Channel 1"),
                                     QStringLiteral("Channel 2"), QStringLiteral("Channel 3")}));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Ibert and Eye Scan"));
        ZarTableWidget* table = dialog.Ibert()->Table();
        QCOMPARE(table->rowCount(), 4);
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("Link"));
        QCOMPARE(table->item(3, 0)->text(), QStringLiteral("   Channel 3"));
        // A default outside the allowed values leaves the first selected.
        auto* swing = qobject_cast<QComboBox*>(table->cellWidget(1, IbertWidget::TxDiffCtrlColumn));
        QCOMPARE(swing->currentText(), QStringLiteral("269 mV"));

        DsEyeScanReply::Config size;
        size.chId = 1;
        size.xSteps = 4;
        size.ySteps = 3;
        dialog.SetEyeScanSize(size);
        dialog.SetEyeScanValue(Point(1, 3, 2, 0.25), false);
        QCOMPARE(dialog.ChannelView(1)->Eye()->Value(3, 2), 0.25);
        QCOMPARE(dialog.Overview()->EyeScanWidgetAt(1)->Eye()->Value(3, 2), 0.25);
        QCOMPARE(dialog.ChannelView(0)->Eye()->XSteps(), 0);
        // A channel the dialog does not have is ignored.
        size.chId = 9;
        dialog.SetEyeScanSize(size);
        dialog.EyeScanRunning(true);
        QVERIFY(!dialog.findChild<QPushButton*>(QStringLiteral("close_pushButton"))->isEnabled());
    }

    // A poller never started goes at once.
    void idlePollerGoesAtOnce()
    {
        auto* poller = new PollIbert;
        QVERIFY(!poller->Running());
        delete poller;
    }

    // Without a session IBERT cannot start: one error with a box, no poll.
    void startFailureIsReported()
    {
        Bench bench;
        QVERIFY(bench.Start(QStringLiteral("ibert-refused")) && bench.Login());
        QList<QPair<QString, bool>> logged;
        auto dialog = std::make_unique<LinkDiagnosticsDialog>(bench.link, nullptr, QList<quint8>{0},
                                                              QList<int>{269}, 269);
        connect(dialog.get(), &LinkDiagnosticsDialog::DcCmdSignal, bench.intf.get(), &DruneIntfBase::DcCmdSlot);
        connect(dialog.get(), &LinkDiagnosticsDialog::Log, this,
                [&](QString text, ZarLog::MessageType type, bool box) {
                    if (type == ZarLog::Error)
                        logged << qMakePair(text, box);
                });
        dialog->show();
        QVERIFY(ZarTest::WaitFor([&] { return !logged.isEmpty(); }));
        QVERIFY(logged.first().first.endsWith(QLatin1String("\nFailed to start IBERT.")));
        QVERIFY(logged.first().second);
        QVERIFY(!dialog->Ibert()->Poller()->Running());
        QCOMPARE(dialog->Ibert()->Table()->item(1, IbertWidget::BitsColumn)->text(), QStringLiteral("-"));
    }

    // Showing the panel configures all channels, starts IBERT, resets the
    // counters and then polls; a channel's scan ends by itself with the
    // unit's last point.
    void ibertAgainstAUnit()
    {
        Bench bench;
        QVERIFY(bench.Start(QStringLiteral("ibert-panel")) && bench.Login());
        VERIFY_OK(ConnectSession(*bench.intf, bench.link, StandinFixture::SessionUuid));
        DcCfgSession* session = bench.Unit()->SessionByUuid(StandinFixture::SessionUuid);
        QVERIFY(session);

        QStringList sent;
        auto dialog = std::make_unique<LinkDiagnosticsDialog>(bench.link, session, QList<quint8>{0, 1},
                                                              QList<int>{269, 336}, 336);
        connect(dialog.get(), &LinkDiagnosticsDialog::DcCmdSignal, this, [&](DcCmd* cmd) {
            sent << Describe(cmd);
            bench.intf->DcCmdSlot(cmd);
        });
        dialog->resize(1400, 1000);
        dialog->show();
        QVERIFY(ZarTest::WaitFor([&] { return sent.count(QStringLiteral("state")) >= 2; }, 8000));
        QCOMPARE(sent.mid(0, 4), (QStringList{QStringLiteral("config 2"), QStringLiteral("start"),
                                              QStringLiteral("config reset 2"), QStringLiteral("state")}));
        ZarTableWidget* table = dialog->Ibert()->Table();
        QVERIFY(ZarTest::WaitFor([&] { return table->item(1, IbertWidget::BitsColumn)->text() != QLatin1String("-"); }));

        // One channel's scan: the Link row waits while the rows differ, and
        // the scan ends by itself.
        auto* rowButton = qobject_cast<QPushButton*>(table->cellWidget(2, IbertWidget::EyeScanColumn));
        auto* linkButton = qobject_cast<QPushButton*>(table->cellWidget(0, IbertWidget::EyeScanColumn));
        auto* close = dialog->findChild<QPushButton*>(QStringLiteral("close_pushButton"));
        rowButton->click();
        QVERIFY(sent.contains(QStringLiteral("values")));
        QVERIFY(sent.contains(QStringLiteral("scan start")));
        QVERIFY(ZarTest::WaitFor([&] { return dialog->ChannelView(1)->Eye()->XSteps() > 0; }));
        QVERIFY(ZarTest::WaitFor([&] { return rowButton->text() == QLatin1String("Start"); }, 10000));
        QVERIFY(ZarTest::WaitFor([&] { return linkButton->isEnabled() && close->isEnabled(); }));
        // The completed eye stays, drawn smooth.
        QCOMPARE(dialog->ChannelView(1)->Eye()->XSteps(), 16);
        QVERIFY(dialog->ChannelView(1)->Eye()->Complete());
        QVERIFY(dialog->ChannelView(1)->Eye()->ShowsSmooth());
        QVERIFY(!linkButton->text().isEmpty() && rowButton->text() == QLatin1String("Start"));

        // From the Link row: every row scans, and the Link row is back to
        // Start once the last channel has finished.
        linkButton->click();
        QVERIFY(ZarTest::WaitFor([&] {
            return linkButton->isEnabled() && linkButton->text() == QLatin1String("Start") && close->isEnabled();
        }, 10000));
        QCOMPARE(rowButton->text(), QStringLiteral("Start"));
        QCOMPARE(dialog->ChannelView(0)->Eye()->XSteps(), 16);
        QVERIFY(dialog->ChannelView(0)->Eye()->Complete());
        dialog->ChannelView(1)->Eye()->update();
        dialog->Tabs()->setCurrentIndex(2);
        Snapshot(dialog.get(), QStringLiteral("LinkDiagnosticsDialog"));

        // Going, the dialog stops IBERT and gives the session back.
        dialog.reset();
        QVERIFY(sent.contains(QStringLiteral("stop")));
        QCOMPARE(sent.last(), QStringLiteral("session"));
    }

    // Inject on a channel's row: the unit counts one error, and it stays
    // one over the polls that follow, until BER Reset clears it.
    void injectedErrorCountsOne()
    {
        Bench bench;
        QVERIFY(bench.Start(QStringLiteral("ibert-inject")) && bench.Login());
        VERIFY_OK(ConnectSession(*bench.intf, bench.link, StandinFixture::SessionUuid));
        DcCfgSession* session = bench.Unit()->SessionByUuid(StandinFixture::SessionUuid);
        QVERIFY(session);
        int polls = 0;
        auto dialog = std::make_unique<LinkDiagnosticsDialog>(bench.link, session, QList<quint8>{0, 1},
                                                              QList<int>{269, 336}, 336);
        connect(dialog.get(), &LinkDiagnosticsDialog::DcCmdSignal, this, [&](DcCmd* cmd) {
            if (Describe(cmd) == QLatin1String("state"))
                ++polls;
            bench.intf->DcCmdSlot(cmd);
        });
        dialog->show();
        ZarTableWidget* table = dialog->Ibert()->Table();
        const auto errors = [&](int row) { return table->item(row, IbertWidget::ErrorsColumn)->text(); };
        QVERIFY(ZarTest::WaitFor([&] { return errors(2) == QLatin1String("0"); }, 8000));
        qobject_cast<QPushButton*>(table->cellWidget(2, IbertWidget::InjectColumn))->click();
        QVERIFY(ZarTest::WaitFor([&] { return errors(2) == QLatin1String("1"); }, 8000));
        const int seen = polls;
        QVERIFY(ZarTest::WaitFor([&] { return polls >= seen + 3; }, 8000));
        QCOMPARE(errors(2), QStringLiteral("1"));
        QCOMPARE(errors(1), QStringLiteral("0"));
        qobject_cast<QPushButton*>(table->cellWidget(2, IbertWidget::BerResetColumn))->click();
        QVERIFY(ZarTest::WaitFor([&] { return errors(2) == QLatin1String("0"); }, 8000));
        const int reset = polls;
        QVERIFY(ZarTest::WaitFor([&] { return polls >= reset + 2; }, 8000));
        QCOMPARE(errors(2), QStringLiteral("0"));
    }
};

ZAR_TEST(EyeScanViewsTest)
ZAR_TEST(LinkDiagnosticsTest)
#include "tst_linkdiagnostics.moc"
