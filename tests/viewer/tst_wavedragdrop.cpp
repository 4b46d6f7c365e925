// Drops on the name column: where the rows land by the pointer's height,
// payloads of other drags ignored, and signals dragged in by name; through
// drag events sent to the name column's drawing surface.
#include "ZarTest.h"

#include "PanelFixture.h"

#include "viewer/widgets/DragAndDrop.h"
#include "viewer/widgets/DragOverlay.h"
#include "viewer/widgets/DrawingWidget.h"
#include "viewer/model/ShellActions.h"
#include "viewer/widgets/WaveEditor.h"
#include "viewer/widgets/WaveLabelView.h"

#include <QMimeData>

namespace {

// A panel with the bus fixture open and a group: data G .a .b c nib.
struct DropFixture : PanelFixture
{
    DropFixture()
    {
        panel.resize(800, 600);
        panel.show();
        Act(ShellActions::LoadFile(NewSdf()));
        panel.Editor().SetNamePrompt([](const QString&, const QString&) { return QStringLiteral("G"); });
        Select({"a", "b"});
        auto* make = new UserActionWaveGroup(UserActionSource::WaveArea, UserActionType::WaveGroup, UserActionThread::Gui);
        make->make = true;
        Act(make);
        Select({});
    }
    WavesCfg& Cfg() { return panel.DataBaseState().Cfg(); }
    QString Rows()
    {
        QStringList rows;
        for (const CfgObject* object : Cfg().DisplayList())
            rows << QString(object->Level(), QLatin1Char('.')) + object->Name();
        return rows.join(' ');
    }
    CfgObject* Row(const QString& name)
    {
        for (CfgObject* object : Cfg().DisplayList())
            if (object->Name() == name)
                return object;
        return nullptr;
    }
    void Select(const QStringList& names)
    {
        for (CfgObject* object : Cfg().DisplayList())
            object->SetSelected(names.contains(object->Name()));
    }
    // The height on the drawing surface: a row's upper or lower half, or
    // below the last row.
    int HeightAt(const QString& row, bool upper)
    {
        if (row.isEmpty()) {
            const CfgObject* last = Cfg().DisplayList().last();
            return last->VerticalOffset() + int(last->Height()) + 5;
        }
        const CfgObject* object = Row(row);
        return object->VerticalOffset() + (upper ? 2 : int(object->Height()) - 2);
    }
    QWidget* Surface() { return panel.NameView()->Drawing(); }
    // As a drag arrives: the column takes it on entering, then follows it.
    void Hover(int y, const QMimeData& mime)
    {
        QDragEnterEvent enter(QPoint(10, y), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Surface(), &enter);
        QDragMoveEvent move(QPoint(10, y), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Surface(), &move);
    }
    void Hover(int y)
    {
        QMimeData mime;
        mime.setData(DragAndDrop::AddSignalsMime, "x");
        Hover(y, mime);
    }
    void Drop(int y, const QString& type, const QByteArray& payload)
    {
        QMimeData mime;
        mime.setData(type, payload);
        Hover(y, mime);
        QDropEvent drop(QPointF(10, y), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Surface(), &drop);
        Settle();
    }
};

}  // namespace

class WaveDragDropTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void moveLandsByThePointersHeight_data()
    {
        QTest::addColumn<QStringList>("moved");
        QTest::addColumn<QString>("onto");
        QTest::addColumn<bool>("upper");
        QTest::addColumn<QString>("rows");
        QTest::newRow("upper half goes before") << QStringList{"nib"} << "data" << true << "nib data G .a .b c";
        QTest::newRow("lower half goes after") << QStringList{"data"} << "c" << false << "G .a .b c data nib";
        QTest::newRow("lower half of a group goes into it, first")
            << QStringList{"nib"} << "G" << false << "data G .nib .a .b c";
        QTest::newRow("upper half of a group goes before it")
            << QStringList{"nib"} << "G" << true << "data nib G .a .b c";
        QTest::newRow("below the last row goes to the end") << QStringList{"data"} << "" << true << "G .a .b c nib data";
        QTest::newRow("onto a moved row nothing moves")
            << QStringList{"data", "c"} << "c" << true << "data G .a .b c nib";
    }
    void moveLandsByThePointersHeight()
    {
        QFETCH(QStringList, moved);
        QFETCH(QString, onto);
        QFETCH(bool, upper);
        QFETCH(QString, rows);
        DropFixture f;
        QCOMPARE(f.Rows(), QString("data G .a .b c nib"));
        f.Hover(f.HeightAt(onto, upper));
        QVector<CfgObject*> objects;
        for (const QString& name : moved)
            objects << f.Row(name);
        f.panel.Drops()->DropMoveWave(objects);
        f.Settle();
        QCOMPARE(f.Rows(), rows);
    }

    void otherDragsPayloadsAreIgnored_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("move") << DragAndDrop::MoveMime;
        QTest::newRow("copy") << DragAndDrop::CopyMime;
    }
    void otherDragsPayloadsAreIgnored()
    {
        QFETCH(QString, type);
        DropFixture f;
        f.Select({"nib"});
        f.Drop(f.HeightAt("data", true), type, "12345");
        QCOMPARE(f.Rows(), QString("data G .a .b c nib"));
    }

    void signalsDraggedInByName()
    {
        DropFixture f;
        f.Drop(f.HeightAt("data", false), DragAndDrop::AddSignalsMime, "c\n\nnib\n");
        QCOMPARE(f.Rows(), QString("data c nib G .a .b c nib"));
    }

    // The drag image window follows the drag over the application's
    // widgets, hot spot under the cursor, and goes with Hide.
    void overlayFollowsTheDrag()
    {
        QWidget target;
        target.setGeometry(100, 100, 200, 200);
        target.setAcceptDrops(true);
        target.show();
        QVERIFY(QTest::qWaitForWindowExposed(&target));
        QPixmap pixmap(20, 10);
        pixmap.fill(Qt::red);
        DragOverlay::Show(pixmap, QPoint(10, 5));
        DragOverlay::Show(pixmap, QPoint(10, 5));  // shown again: one filter, one window
        DragOverlayWindow* window = DragOverlay::Window();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->size(), QSize(20, 10));
        QMimeData mime;
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &enter);
        // Moves reach a widget only inside a running drag; the enter shows
        // the filter at work.
        QCOMPARE(DragOverlay::LastDragPos(), target.mapToGlobal(QPoint(5, 5)));
        QCOMPARE(window->pos(), target.mapToGlobal(QPoint(5, 5)) - QPoint(10, 5));
        DragOverlay::Hide();
        QVERIFY(!DragOverlay::Window());
        DragOverlay::Hide();
    }
};

ZAR_TEST(WaveDragDropTest)
#include "tst_wavedragdrop.moc"
