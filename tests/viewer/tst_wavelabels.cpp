#include "ZarTest.h"

#include "ScratchFiles.h"
#include "tests/sdf/SdfProducerTestUtil.h"

#include "common/ZarMsgBox.h"
#include "viewer/model/CfgObject.h"
#include "viewer/widgets/DrawingWidget.h"
#include "viewer/widgets/Splitter.h"
#include "viewer/model/SyrinthPersistentSettings.h"
#include "viewer/model/UiLocker.h"
#include "viewer/model/UserAction.h"
#include "viewer/model/WaitCursor.h"
#include "viewer/painting/WaveLabel.h"
#include "viewer/widgets/WaveLabelView.h"
#include "viewer/widgets/WavePanel.h"
#include "viewer/painting/WaveRulerImage.h"
#include "viewer/widgets/WaveView.h"
#include "viewer/model/WavePanelRefresh.h"
#include "viewer/model/WavesCfg.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

using namespace SdfProducerTestUtil;

constexpr int RowHeight = 18;

// clk, en (one bit each) and an 8-bit bus data, 1000 samples in ps.
QString NewFixture(const QStringList& names = {"clk", "en", "data"})
{
    const QString path = FreshPath(QStringLiteral("labels%1.sdf"));
    const QByteArray n0 = names.at(0).toUtf8();
    const QByteArray n1 = names.at(1).toUtf8();
    const QByteArray n2 = names.at(2).toUtf8();
    const QVector<FixtureSignal> layout = {{1, 1, n0.constData(), 1, 0}, {2, 1, n1.constData(), 1, 1},
                                        {3, 2, n2.constData(), 8, 8}};
    QByteArray bytes(2000, '\0');
    for (int t = 0; t < 1000; ++t)
        bytes[2 * t] = char(t % 2);
    if (EncodeSamples(path, layout, 2, bytes, 2, QStringLiteral("ps")) != 0)
        return QString();
    return path;
}

// A shown panel with settings of its own; its actions are collected.
struct LabelFixture
{
    LabelFixture() : settings(FreshPath(QStringLiteral("labels%1.ini"))), locker({})
    {
        ZarMsgBox::setGuiEnabled(false);
        panel.Attach(&settings, &locker, &waitCursor);
        QObject::connect(&panel, &WavePanel::UserActionEvent, &panel, [this](UserAction* action) {
            actions.append({action->getSource(), action->getType()});
            delete action;
        });
        panel.resize(800, 300);
        panel.show();
        ZarTest::WaitFor([this] { return panel.NameView()->width() > 0; });
    }
    ~LabelFixture() { ZarMsgBox::setGuiEnabled(true); }

    bool Open(const QString& path)
    {
        const bool opened = panel.OpenFile(path) == 0;
        panel.WaitIdle();
        return opened;
    }
    WaveLabel* Name(int row)
    {
        const QVector<WaveObject*>& labels = panel.NameView()->Labels();
        return row < labels.size() ? dynamic_cast<WaveLabel*>(labels.at(row)) : nullptr;
    }
    // The name column as the GUI thread composes it.
    QImage NameColumn()
    {
        DrawingWidget* drawing = panel.NameView()->Drawing();
        drawing->repaint();
        return drawing->BackBuffer().copy();
    }
    void Refresh(qint32 flag)
    {
        panel.Refresh(flag);
        panel.WaitIdle();
    }

    SyrinthPersistentSettings settings;
    UiLocker locker;
    WaitCursor waitCursor;
    WavePanel panel;
    QVector<QPair<qint32, qint32>> actions;
};

// The same colours in every pixel (the unused byte of 32-bit pixels aside).
bool SamePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixelColor(x, y) != b.pixelColor(x, y))
                return false;
    return true;
}

// The leftmost x in rows y0..y1 holding a pixel of the colour, -1 if none.
int FirstX(const QImage& image, int y0, int y1, const QColor& colour)
{
    for (int x = 0; x < image.width(); ++x)
        for (int y = y0; y < y1 && y < image.height(); ++y)
            if (image.pixelColor(x, y) == colour)
                return x;
    return -1;
}

void SendMouse(QWidget* widget, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers, const QPoint& at)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, modifiers);
    QApplication::sendEvent(widget, &event);
}

// Three plain columns in a splitter, 100, 50 and 400 pixels wide.
struct Columns
{
    Columns() : splitter(Qt::Horizontal)
    {
        for (QWidget** w : {&names, &values, &waves}) {
            *w = new QWidget;
            splitter.addWidget(*w);
        }
        splitter.resize(556, 100);
        splitter.setSizes({100, 50, 400});
        splitter.show();
        QObject::connect(&splitter, &Splitter::UserActionEvent, &splitter, [this](UserAction* action) {
            if (action->getSource() == qint32(UserActionSource::Splitter))
                types.append(action->getType());
            delete action;
        });
    }
    // Two move steps of half the distance each; the handle follows the
    // pointer, so each step is half the distance right of where it is.
    void Drag(QWidget* handle, int dx, Qt::KeyboardModifiers mods)
    {
        SendMouse(handle, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, mods, QPoint(1, 5));
        SendMouse(handle, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, mods, QPoint(1 + dx / 2, 5));
        SendMouse(handle, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, mods, QPoint(1 + dx / 2, 5));
        SendMouse(handle, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, mods, QPoint(1, 5));
    }

    Splitter splitter;
    QWidget* names = nullptr;
    QWidget* values = nullptr;
    QWidget* waves = nullptr;
    QVector<qint32> types;
};

}  // namespace

class tst_WaveLabels : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void eachRowGetsItsLabelKind()
    {
        LabelFixture f;
        QVERIFY(f.Open(NewFixture()));
        QCOMPARE(f.panel.NameView()->Labels().size(), 3);
        QVERIFY(dynamic_cast<WaveName*>(f.Name(0)));
        QVERIFY(dynamic_cast<WaveNameExpandable*>(f.Name(2)));
        // Single bit and bus both carry an icon, the text 20 pixels right of it.
        QCOMPARE(f.Name(0)->Icon(), WaveLabel::SingleBitIcon());
        QCOMPARE(f.Name(2)->Icon(), WaveLabel::ArrowRightIcon());
        QCOMPARE(f.Name(0)->TextX(), f.Name(0)->IconX() + 20);
        QCOMPARE(f.Name(2)->TextX(), f.Name(2)->IconX() + 20);
        QCOMPARE(f.panel.ValueView()->Labels().size(), 3);
    }

    void nameIsPaintedInItsRow()
    {
        LabelFixture f;
        QVERIFY(f.Open(NewFixture({"a", "wide_signal_name", "b"})));
        const QImage column = f.NameColumn().convertToFormat(QImage::Format_RGB32);
        const QColor white(Qt::white);
        // Row 1 (y 18..35) holds text from x 20 on; the short names of rows
        // 0 and 2 end long before the wide one does.
        const int textStart = FirstX(column, RowHeight, 2 * RowHeight, white);
        QVERIFY2(textStart >= 20 && textStart < 26, qPrintable(QString::number(textStart)));
        auto lastX = [&](int y0, int y1) {
            int last = -1;
            for (int x = 20; x < column.width(); ++x)
                for (int y = y0; y < y1; ++y)
                    if (column.pixelColor(x, y) == white)
                        last = x;
            return last;
        };
        QVERIFY(lastX(RowHeight, 2 * RowHeight) > lastX(0, RowHeight) + 30);
        QVERIFY(lastX(RowHeight, 2 * RowHeight) > lastX(2 * RowHeight, 3 * RowHeight) + 30);
    }

    void shortNamesShowTheLastPart_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("shortNames");
        QTest::addColumn<QString>("shown");
        QTest::newRow("long") << "top/core/clk" << false << "top/core/clk";
        QTest::newRow("short") << "top/core/clk" << true << "clk";
        QTest::newRow("no slash") << "clk" << true << "clk";
        QTest::newRow("ends in slash") << "top/" << true << "";
    }
    void shortNamesShowTheLastPart()
    {
        QFETCH(QString, name);
        QFETCH(bool, shortNames);
        QFETCH(QString, shown);
        QRecursiveMutex lock;
        WaveCfg row;
        row.SetName(name);
        WaveName label(&row, &lock);
        QCOMPARE(label.ShownText(shortNames), shown);
    }

    void shortNamesChangeThePainting()
    {
        LabelFixture f;
        QVERIFY(f.Open(NewFixture({"a", "top/core/very_long_path/x", "b"})));
        const QImage longNames = f.NameColumn();
        QVERIFY(!f.panel.NameView()->SetShortSignalNames(true));
        f.Refresh(20);
        const QImage shortNames = f.NameColumn();
        QVERIFY(longNames != shortNames);
        QVERIFY(f.panel.NameView()->ShortSignalNames());
    }

    void horizontalScrollMovesOnlyItsColumn()
    {
        LabelFixture f;
        QVERIFY(f.Open(NewFixture({"a_very_long_signal_name_that_does_not_fit", "en", "data"})));
        f.panel.ColumnSplitter()->setSizes({60, 50, 690});
        ZarTest::WaitFor([&] { return f.panel.NameView()->width() == 60; });
        f.Refresh(3);
        QScrollBar* bar = f.panel.NameView()->HScrollbar();
        QVERIFY(ZarTest::WaitFor([&] { return bar->maximum() > 0; }));
        f.actions.clear();
        bar->setValue(10);
        QCOMPARE(f.actions.size(), 1);
        QCOMPARE(f.actions.at(0).first, qint32(UserActionSource::NameColumn));
        QCOMPARE(f.actions.at(0).second, qint32(UserActionType::ScrollHorizontal));
        f.Refresh(20);
        QCOMPARE(f.Name(0)->Offset(), 10);
        auto* value = static_cast<WaveLabel*>(f.panel.ValueView()->Labels().at(0));
        QCOMPARE(value->Offset(), 0);
    }

    // A name is drawn in the viewer's font, the one its width is measured
    // in: the letters as that font lays them out (at the objects' own 10
    // pixels "/s000/sig0" read "/s000/s ig0"); and a name indented in a
    // group, scrolled fully into sight, shows whole, clear of the column's
    // edge (the scroll range once fell 10 pixels short of it).
    void namesAreDrawnWholeInTheViewersFont()
    {
        LabelFixture f;
        QVERIFY(f.Open(NewFixture({"/s000/sig0", "/top/m12/s34/a_long_name_that_does_not_fit", "data"})));
        WavesCfg& cfg = f.panel.DataBaseState().Cfg();
        // The long name inside a group: one level in, its text 40 pixels in.
        {
            WaveRefreshLocker lock(f.panel.RefreshEngine());
            auto* group = new GroupCfg(&cfg.Shared());
            group->SetType(CfgObject::Group);
            group->SetId(group->NextId());
            group->SetName(QStringLiteral("G"));
            group->SetExpanded(true);
            group->SetLevel(0);
            CfgObject* wave = cfg.TakeById(cfg.Children().at(1)->Id());
            wave->SetParent(group);
            wave->SetLevel(1);
            group->AddChild(wave);
            cfg.InsertChild(1, group);
            cfg.UpdateDisplayList();
        }
        f.panel.ColumnSplitter()->setSizes({90, 50, 660});
        QVERIFY(ZarTest::WaitFor([&] { return f.panel.NameView()->width() == 90; }));
        f.Refresh(26);
        QScrollBar* bar = f.panel.NameView()->HScrollbar();
        QVERIFY(ZarTest::WaitFor([&] { return bar->maximum() > 0; }));

        // The first name as the font draws it, at the label's text x.
        const QFont font = f.settings.Font();
        const QColor text = f.settings.TextColor(QColor(Qt::white));
        const QColor background = f.settings.BackgroundColor().isValid() ? f.settings.BackgroundColor() : QColor(Qt::black);
        auto drawn = [&](const QString& name, int x, int width) {
            QImage image(width, RowHeight, QImage::Format_RGB32);
            image.fill(background);
            QPainter painter(&image);
            painter.setFont(font);
            painter.setPen(text);
            painter.drawText(QRect(x, 0, width * 4, RowHeight), Qt::AlignLeft | Qt::AlignVCenter, name);
            return image;
        };
        const QImage column = f.NameColumn().convertToFormat(QImage::Format_RGB32);
        WaveLabel* first = f.Name(0);
        QVERIFY(first);
        const int x0 = first->TextX();
        const QImage shown = column.copy(x0, 0, 60, RowHeight);
        QVERIFY(SamePixels(shown, drawn(QStringLiteral("/s000/sig0"), 0, 60)));

        // Scrolled to its end: the indented name's last letter shows, with
        // room after it.
        const QString name = QStringLiteral("/top/m12/s34/a_long_name_that_does_not_fit");
        const QFontMetrics metrics(font);
        bar->setValue(bar->maximum());
        f.Refresh(20);
        const QImage scrolled = f.NameColumn().convertToFormat(QImage::Format_RGB32);
        const CfgObject* row = cfg.DisplayList().at(2);
        QCOMPARE(row->Name(), name);
        const QImage whole = drawn(name, 0, metrics.horizontalAdvance(name) + 8);
        int inkRight = -1;
        for (int x = 0; x < whole.width(); ++x)
            for (int y = 0; y < RowHeight; ++y)
                if (whole.pixelColor(x, y) == text)
                    inkRight = x;
        QVERIFY(inkRight > 0);
        const int columnWidth = f.panel.NameView()->Drawing()->width();
        // Where the name's end lies in the column now: its text x (one
        // level in), less the scroll, plus the ink's end.
        const int end = 40 - bar->value() + inkRight;
        QVERIFY2(end < columnWidth - 1, qPrintable(QStringLiteral("%1 of %2").arg(end).arg(columnWidth)));
        const QImage tail = scrolled.copy(end - 20, row->VerticalOffset(), 21, RowHeight);
        QVERIFY(SamePixels(tail, whole.copy(inkRight - 20, 0, 21, RowHeight)));
    }

    void wideColumnCannotScroll()
    {
        LabelFixture f;
        QVERIFY(f.Open(NewFixture()));
        QScrollBar* bar = f.panel.NameView()->HScrollbar();
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 0);
    }

    void labelsFollowTheVerticalOffset()
    {
        LabelFixture f;
        QVERIFY(f.Open(NewFixture()));
        // A refresh reuses the labels of rows still visible.
        WaveObject* first = f.Name(0);
        f.Refresh(20);
        QCOMPARE(static_cast<WaveObject*>(f.Name(0)), first);
        f.panel.CloseFile(true);
        f.panel.WaitIdle();
        QCOMPARE(f.panel.NameView()->Labels().size(), 0);
    }

    void panelColumnsSitInTheSplitter()
    {
        LabelFixture f;
        Splitter* splitter = f.panel.ColumnSplitter();
        QCOMPARE(splitter->count(), 3);
        QCOMPARE(splitter->widget(0), static_cast<QWidget*>(f.panel.NameView()));
        QCOMPARE(splitter->widget(1), static_cast<QWidget*>(f.panel.ValueView()));
        QCOMPARE(splitter->widget(2), static_cast<QWidget*>(f.panel.View()));
        QCOMPARE(splitter->Handles().size(), 3);
    }

    void splitterDragsReportTheirKind_data()
    {
        QTest::addColumn<int>("handle");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("type");
        QTest::newRow("names|values") << 1 << int(Qt::NoModifier) << 18;
        QTest::newRow("values|waves") << 2 << int(Qt::NoModifier) << 17;
        QTest::newRow("shift names|values") << 1 << int(Qt::ShiftModifier) << 16;
        QTest::newRow("shift values|waves") << 2 << int(Qt::ShiftModifier) << 18;
        QTest::newRow("shift+ctrl counts as none") << 1 << int(Qt::ShiftModifier | Qt::ControlModifier) << 18;
    }
    void splitterDragsReportTheirKind()
    {
        QFETCH(int, handle);
        QFETCH(int, modifiers);
        QFETCH(int, type);
        Columns c;
        SplitterHandle* h = c.splitter.Handles().at(handle);
        const auto mods = Qt::KeyboardModifiers(modifiers);
        c.Drag(h, 20, mods);
        QCOMPARE(c.types, QVector<qint32>({type, type}));
    }

    void valueColumnMovesOrResizes()
    {
        Columns c;
        SplitterHandle* h = c.splitter.Handles().at(1);
        // Handle 1 without Shift: the value column keeps its width.
        c.Drag(h, 30, Qt::NoModifier);
        const int names = c.names->width();
        QVERIFY2(names >= 120, qPrintable(QString::number(names)));
        QCOMPARE(c.values->width(), 50);
        // With Shift the value column shrinks against the names.
        c.Drag(h, 20, Qt::ShiftModifier);
        QVERIFY(c.names->width() > names + 10);
        QCOMPARE(c.names->width() + c.values->width(), names + 50);
    }

    void rightButtonDragEmitsNothing()
    {
        Columns c;
        SplitterHandle* h = c.splitter.Handles().at(1);
        SendMouse(h, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, Qt::NoModifier, QPoint(1, 5));
        SendMouse(h, QEvent::MouseMove, Qt::NoButton, Qt::RightButton, Qt::NoModifier, QPoint(11, 5));
        QVERIFY(c.types.isEmpty());
    }
};

ZAR_TEST(tst_WaveLabels)
#include "tst_wavelabels.moc"
