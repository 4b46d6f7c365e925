// The name column and the marker bar as a user builds and reads them: waves
// grouped through the panel's action, markers placed, the column scrolled
// to its end. With ZAR_PICTURE_DIR set, the case keeps its pictures there
// (names.png, markers.png), which docs/take-screenshots.sh turns into the
// documentation's.
#include "ZarTest.h"

#include "PanelFixture.h"
#include "tests/sdf/SdfProducerTestUtil.h"

#include "viewer/model/CfgObject.h"
#include "viewer/model/ShellActions.h"
#include "viewer/painting/WaveLabel.h"
#include "viewer/widgets/DrawingWidget.h"
#include "viewer/widgets/WaveEditor.h"
#include "viewer/widgets/WaveLabelView.h"
#include "viewer/widgets/WaveMarkers.h"

#include <QDir>
#include <QPainter>
#include <QScrollBar>

namespace {

using namespace SdfProducerTestUtil;

const QString GroupName = QStringLiteral("a group of a long name");

// The text as the viewer's font draws it from x on, in an image of the
// given width and one row's height.
QImage Drawn(const SyrinthPersistentSettings& settings, const QString& text, int x, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    const QColor background = settings.BackgroundColor().isValid() ? settings.BackgroundColor() : QColor(Qt::black);
    image.fill(background);
    QPainter painter(&image);
    painter.setFont(settings.Font());
    painter.setPen(settings.TextColor(QColor(Qt::white)));
    painter.drawText(QRect(x, 0, width * 4, height), Qt::AlignLeft | Qt::AlignVCenter, text);
    return image;
}

// The rightmost column of the image that holds a pixel of the colour.
int LastInk(const QImage& image, const QColor& colour)
{
    for (int x = image.width() - 1; x >= 0; --x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y) == colour)
                return x;
    return -1;
}

}  // namespace

class NamesAndMarkersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ZarMsgBox::setGuiEnabled(false); }
    void cleanupTestCase() { ZarMsgBox::setGuiEnabled(true); }

    void groupedNamesAndMarkerBoxesShowWhole()
    {
        const QVector<FixtureSignal> layout = {{1, 1, "/s000/sig0", 1, 0},
                                               {2, 1, "/s000/sig1", 1, 1},
                                               {3, 1, "/top/m12/s34", 1, 2},
                                               {4, 1, "/s000/sig8", 1, 3},
                                               {5, 2, "/top/bus5", 4, 4}};
        const QString path = FreshPath(QStringLiteral("names%1.sdf"));
        QCOMPARE(EncodeSamples(path, layout, 1, BusFixtureSamples(1000).left(1000)), 0);
        PanelFixture f;
        f.panel.resize(900, 300);
        f.panel.show();
        QVERIFY(ZarTest::WaitFor([&] { return f.panel.NameView()->width() > 0; }));
        QVERIFY(f.Act(ShellActions::LoadFile(path)));
        WavesCfg& cfg = f.panel.DataBaseState().Cfg();

        // The last two rows grouped, as Ctrl+G does.
        f.panel.Editor().SetNamePrompt([](const QString&, const QString&) { return GroupName; });
        for (CfgObject* row : cfg.DisplayList())
            row->SetSelected(row->Name() == "/s000/sig8" || row->Name() == "/top/bus5");
        auto* group = new UserActionWaveGroup(UserActionSource::WaveArea, UserActionType::WaveGroup,
                                              UserActionThread::Gui);
        group->make = true;
        QVERIFY(f.Act(group));
        for (CfgObject* row : cfg.DisplayList())
            row->SetSelected(false);
        // Markers at both ends of the range and between.
        for (quint64 sample : {85, 588, 998}) {
            QVERIFY(f.Act(ShellActions::AddMarker()));
            f.panel.Markers()->MoveCurrentToSample(sample);
        }
        QVERIFY(f.Settle());
        f.panel.RepaintAll();
        QVERIFY(f.Settle());

        const QVector<CfgObject*> rows = cfg.DisplayList();
        QCOMPARE(rows.size(), 6);
        QCOMPARE(rows.at(3)->Name(), GroupName);
        DrawingWidget* names = f.panel.NameView()->Drawing();
        auto column = [&] {
            names->repaint();
            return names->BackBuffer().copy().convertToFormat(QImage::Format_RGB32);
        };
        // The grouped wave, drawn before it was grouped, now shows its name
        // one level in (its icon at 20, its text at 40).
        const CfgObject* grouped = rows.at(4);
        QCOMPARE(grouped->Name(), QString("/s000/sig8"));
        const int height = int(grouped->Height());
        QCOMPARE(column().copy(40, grouped->VerticalOffset(), 50, height),
                 Drawn(f.settings, grouped->Name(), 0, 50, height));

        // Scrolled to its end, the column shows the group's name whole.
        QScrollBar* bar = f.panel.NameView()->HScrollbar();
        QVERIFY(ZarTest::WaitFor([&] { return bar->maximum() > 0; }));
        bar->setValue(bar->maximum());
        f.panel.Refresh(20);
        QVERIFY(f.Settle());
        const QImage scrolled = column();
        const QColor text = f.settings.TextColor(QColor(Qt::white));
        const QImage whole = Drawn(f.settings, GroupName, 0, QFontMetrics(f.settings.Font()).horizontalAdvance(GroupName) + 8, height);
        const int inkEnd = LastInk(whole, text);
        // The group's text at 20, less the scroll.
        const int end = 20 - bar->value() + inkEnd;
        QVERIFY2(end < names->width() - 1, qPrintable(QStringLiteral("%1 of %2").arg(end).arg(names->width())));
        QCOMPARE(scrolled.copy(end - 30, rows.at(3)->VerticalOffset(), 31, height),
                 whole.copy(inkEnd - 30, 0, 31, height));

        for (WaveMarker* marker : f.panel.Markers()->Markers()) {
            const QRect box = marker->Pointer()->BoxRect();
            QVERIFY2(!box.isEmpty() && box.left() >= 0 && box.right() + 1 < marker->Pointer()->width(),
                     qPrintable(marker->Pointer()->TimeText()));
        }

        const QString pictures = qEnvironmentVariable("ZAR_PICTURE_DIR");
        if (pictures.isEmpty())
            return;
        QVERIFY(QDir().mkpath(pictures));
        bar->setValue(0);
        f.panel.Refresh(20);
        QVERIFY(f.Settle());
        f.panel.RepaintAll();
        QVERIFY(f.Settle());
        const QImage panel = f.panel.grab().toImage();
        const QRect labels(f.panel.NameView()->mapTo(&f.panel, QPoint(0, 0)),
                           f.panel.ValueView()->mapTo(&f.panel, QPoint(f.panel.ValueView()->width(), 0)));
        const int rowsEnd = names->mapTo(&f.panel, QPoint(0, rows.last()->VerticalOffset() + height + 6)).y();
        QVERIFY(panel.copy(labels.left(), 0, labels.width(), rowsEnd).save(pictures + "/names.png"));
        // The marker rows, from the first to the last.
        QRect markerRows;
        for (WaveMarker* marker : f.panel.Markers()->Markers())
            markerRows |= QRect(marker->Pointer()->mapTo(&f.panel, QPoint(0, 0)), marker->Pointer()->size());
        QVERIFY(panel.copy(markerRows).save(pictures + "/markers.png"));
    }
};

ZAR_TEST(NamesAndMarkersTest)
#include "tst_namesandmarkers.moc"
