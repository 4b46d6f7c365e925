// The signal list of a data group as the user meets it: clicks on the
// Trigger column, the context menu's cut and paste, triggers and delete,
// and drops of dragged rows.
#include "CaptureFixture.h"

#include "coreinsertion/DgSignalList.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QSignalSpy>

namespace {

struct ListFixture : CaptureFixture
{
    explicit ListFixture(int count)
    {
        AddSignals(count);
        list.resize(320, 400);
        list.SetDataGroup(unit, group);
        list.show();
    }

    QPoint RowPoint(int row, int column = 0) const
    {
        return list.visualRect(list.model()->index(row, column)).center();
    }
    void SelectRows(const QList<int>& rows)
    {
        list.clearSelection();
        for (int row : rows)
            QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, RowPoint(row));
    }
    void MenuOnRow(int row, const QString& entry)
    {
        ChooseInNextMenu(entry);
        QTest::mouseClick(list.viewport(), Qt::RightButton, Qt::NoModifier, RowPoint(row));
    }
    void Drop(const QList<qint32>& rows, const QPoint& at)
    {
        // As a drag brings it: enter, then the drop on the same target.
        QMimeData* data = DgSignalList::DragMimeData(rows);
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &enter);
        QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &drop);
        delete data;
    }

    DgSignalList list;
};

}  // namespace

class DgSignalListTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { ZarMsgBox::setGuiEnabled(false); }

    void rowsAndColumns()
    {
        ListFixture f(3);
        f.group->SignalAt(1)->SetTrigger(false);
        const QAbstractItemModel* model = f.list.model();
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->columnCount(), 3);
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Signal Names"));
        QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Trigger"));
        QCOMPARE(model->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), 4);
        QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("s1"));
        QCOMPARE(model->index(1, 1).data(Qt::EditRole).toInt(), 2);
        QCOMPARE(model->index(1, 2).data(Qt::EditRole).toInt(), 0);
        QCOMPARE(f.list.SignalNames(), (QStringList{"s0", "s1", "s2"}));
        QCOMPARE(f.list.SignalNameAt(7), QString());

        DgSignalList empty;
        QCOMPARE(empty.model()->rowCount(), 0);
    }

    void clickingTheTriggerColumnToggles()
    {
        ListFixture f(3);
        QSignalSpy toggled(&f.list, &DgSignalList::TriggerToggled);
        QTest::mouseClick(f.list.viewport(), Qt::LeftButton, Qt::NoModifier, f.RowPoint(1, 1));
        QVERIFY(f.group->SignalAt(1)->Trigger());
        QCOMPARE(toggled.size(), 0);
        QTest::mouseClick(f.list.viewport(), Qt::LeftButton, Qt::NoModifier, f.RowPoint(1, 2));
        QVERIFY(!f.group->SignalAt(1)->Trigger());
        QCOMPARE(toggled.size(), 1);
        QCOMPARE(toggled.first().first().toInt(), 1);
    }

    void triggerPastTheLimitIsRefused()
    {
        CaptureFixture f;
        f.unit->SetExtendedSamplingFrequency(true);  // 1024 triggers
        f.AddSignals(1, 1024, true);
        f.AddSignals(1, 1, false);
        f.group->RecomputeWidths();
        DgSignalList list;
        list.resize(320, 400);
        list.SetDataGroup(f.unit, f.group);
        list.show();
        BoxTexts boxes;
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier,
                          list.visualRect(list.model()->index(1, 2)).center());
        QVERIFY(!f.group->SignalAt(1)->Trigger());
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY(boxes.texts.first().contains(
            QStringLiteral("Adding signal 's1' to the triggers would exceed the maximum of 1024 triggers.")));
    }

    void cutAndPasteThroughTheMenu()
    {
        ListFixture f(7);
        f.SelectRows({2, 3});
        QCOMPARE(f.list.SelectedRows(), (QList<qint32>{2, 3}));
        f.MenuOnRow(2, QStringLiteral("Cut"));
        QCOMPARE(f.list.CutRows(), (QList<qint32>{2, 3}));
        f.MenuOnRow(5, QStringLiteral("Paste"));
        QCOMPARE(f.Names(), (QStringList{"s0", "s1", "s4", "s5", "s2", "s3", "s6"}));
        QVERIFY(f.list.CutRows().isEmpty());
        QCOMPARE(f.list.model()->index(4, 0).data().toString(), QStringLiteral("s2"));
    }

    void dragDataOfTwoRows()
    {
        QScopedPointer<QMimeData> data(DgSignalList::DragMimeData({2, 3}));
        QCOMPARE(data->data(QStringLiteral("DataGroup/Signals")).toHex(' '),
                 QByteArray("00 00 00 02 00 00 00 02 00 00 00 03"));
        QCOMPARE(data->text(), QStringLiteral("Dragging signals..."));
        QCOMPARE(DgSignalList::RowsFromMimeData(data.data()), (QList<qint32>{2, 3}));

        QMimeData damaged;
        damaged.setData(QStringLiteral("DataGroup/Signals"), QByteArray::fromHex("00000005 00000001"));
        QVERIFY(DgSignalList::RowsFromMimeData(&damaged).isEmpty());
    }

    void dropMovesRows_data()
    {
        QTest::addColumn<int>("target");  // -1: below the last row
        QTest::addColumn<QStringList>("order");
        QTest::newRow("below the last row: to the front") << -1 << QStringList{"s2", "s3", "s0", "s1", "s4"};
        QTest::newRow("onto a dragged row: nothing") << 3 << QStringList{"s0", "s1", "s2", "s3", "s4"};
        QTest::newRow("behind the target row") << 0 << QStringList{"s0", "s2", "s3", "s1", "s4"};
        QTest::newRow("onto the last row") << 4 << QStringList{"s0", "s1", "s4", "s2", "s3"};
    }
    void dropMovesRows()
    {
        QFETCH(int, target);
        QFETCH(QStringList, order);
        ListFixture f(5);
        const QPoint at = target < 0 ? QPoint(10, f.list.viewport()->height() - 5) : f.RowPoint(target);
        f.Drop({2, 3}, at);
        QCOMPARE(f.Names(), order);
        QCOMPARE(f.list.SignalNames(), order);
    }

    void moveRowsInAnyOrderKeepsTheSignals()
    {
        ListFixture f(7);
        f.list.MoveRows({3, 2, 3, 99, -4}, 5);
        QCOMPARE(f.Names(), (QStringList{"s0", "s1", "s4", "s5", "s2", "s3", "s6"}));
        QCOMPARE(f.group->NrOfSignals(), 7);
    }

    void triggersOnAndOffForTheSelection()
    {
        ListFixture f(4);
        QSignalSpy toggled(&f.list, &DgSignalList::TriggerToggled);
        f.SelectRows({1, 2});
        f.MenuOnRow(1, QStringLiteral("Enable Triggers"));
        QCOMPARE(toggled.size(), 0);
        // Every menu choice reads the rows again, which drops the selection.
        f.SelectRows({1, 2});
        f.MenuOnRow(1, QStringLiteral("Disable Triggers"));
        QCOMPARE(toggled.size(), 2);
        QVERIFY(!f.group->SignalAt(1)->Trigger());
        QVERIFY(!f.group->SignalAt(2)->Trigger());
        QVERIFY(f.group->SignalAt(0)->Trigger());
        QSignalSpy reset(f.list.model(), &QAbstractItemModel::modelReset);
        f.SelectRows({1, 2});
        f.MenuOnRow(1, QStringLiteral("Disable Triggers"));
        QCOMPARE(toggled.size(), 2);
        QCOMPARE(reset.size(), 1);
    }

    void deletingEveryRow()
    {
        ListFixture f(3);
        QSignalSpy removed(&f.list, &DgSignalList::SignalsRemoved);
        f.list.selectAll();
        f.MenuOnRow(0, QStringLiteral("Delete"));
        QCOMPARE(f.group->NrOfSignals(), 0);
        QCOMPARE(f.list.model()->rowCount(), 0);
        QCOMPARE(removed.size(), 1);
    }

    void scriptSelection()
    {
        ListFixture f(3);
        QCOMPARE(f.list.SelectSignal(QStringLiteral("s2")), 0);
        QCOMPARE(f.list.SelectedSignal(), f.group->SignalAt(2));
        f.list.SetSelectedSignalTrigger(false);
        QVERIFY(!f.list.SelectedSignalTrigger());
        QCOMPARE(f.list.SelectSignal(QStringLiteral("nope")), -1);
        QVERIFY(!f.list.SelectedSignal());
    }
};

ZAR_TEST(DgSignalListTest)
#include "tst_dgsignallist.moc"
