// The signal selection page as the user works it: the three lists built
// from the signal names, filtered from their panels, signals moved between
// the lists by double-click, drop and Delete, the one-data-group and
// one-trigger-unit rules, the bus rule of the trigger list, and the drops
// that are refused because they do not come from one of these lists.

#include "SignalViewsFixture.h"
#include "ZarTest.h"

#include "halvern/HalvernSettings.h"

#include <QAction>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>

class SignalViewsTest : public QObject
{
    Q_OBJECT

    // The all-signals rows of the named signals, highlighted as by the user.
    static void Highlight(SignalViewsFixture& fx, const QStringList& names)
    {
        QItemSelection selection;
        for (HSignalsTreeViewItem* item : fx.Items(fx.allView, names)) {
            const QModelIndex shown = fx.allView->Proxy()->mapFromSource(fx.allView->Model()->IndexOf(item));
            selection.select(shown, shown);
        }
        fx.allView->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    static void DoubleClick(HSignalsTreeView* view, HSignalsTreeViewItem* item)
    {
        const QModelIndex shown = view->Proxy()->mapFromSource(view->Model()->IndexOf(item));
        view->scrollTo(shown);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(shown).center());
    }
    static void SelectRows(HSignalsTreeView* view, const HSignalsTreeViewItemList& items)
    {
        QItemSelection selection;
        for (HSignalsTreeViewItem* item : items) {
            const QModelIndex shown = view->Proxy()->mapFromSource(view->Model()->IndexOf(item));
            selection.select(shown, shown);
        }
        view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Selected signals in the trigger list, as dropped there from the
    // selected list.
    static void ToTrigger(SignalViewsFixture& fx, const QStringList& names)
    {
        fx.Send(HSignalActionType::Move, HSignalView::All, HSignalView::Selected, fx.Items(fx.allView, names));
        std::unique_ptr<QMimeData> data(fx.selectedView->MakeDragData(fx.Items(fx.selectedView, names)));
        fx.triggerView->DropFrom(fx.selectedView, data.get(), QPoint(1, 1));
        fx.Drain();
    }

private Q_SLOTS:
    void treeAndListFromNames()
    {
        SignalViewsFixture fx;
        QCOMPARE(SignalViewsFixture::Shown(fx.allView), QStringLiteral("top(a(x,y),b,c,d,e),other(f)"));
        fx.allFilter->ViewTypeComboBox()->setCurrentIndex(1);
        QCOMPARE(SignalViewsFixture::Shown(fx.allView),
                 QStringLiteral("top/a/x,top/a/y,top/b,top/c,top/d,top/e,other/f"));
        // The trigger list is always flat, and its panel offers no tree.
        QVERIFY(fx.triggerView->Model()->ListMode());
        QVERIFY(fx.triggerFilter->ViewTypeComboBox()->isHidden());
    }

    void filterFromThePanel_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("shown");
        QTest::newRow("wildcards match the whole path") << "a*x" << -1 << "top(a(x))";
        QTest::newRow("brackets are literal with wildcards") << "sig[3]" << -1 << "";
        QTest::newRow("plain text after wildcards off") << "top/a" << int(HSignalsTreeViewFilter::Wildcards)
                                                        << "top(a(x,y))";
        QTest::newRow("a broken regular expression shows nothing")
            << "(" << int(HSignalsTreeViewFilter::RegularExpressions) << "";
        QTest::newRow("a regular expression") << "^top/[bc]$" << int(HSignalsTreeViewFilter::RegularExpressions)
                                              << "top(b,c)";
    }
    void filterFromThePanel()
    {
        QFETCH(QString, text);
        QFETCH(int, option);
        QFETCH(QString, shown);
        SignalViewsFixture fx;
        if (option >= 0)
            fx.allFilter->OptionAction(option)->trigger();
        fx.allFilter->FilterLineEdit()->setText(text);
        QCOMPARE(SignalViewsFixture::Shown(fx.allView), shown);
        fx.allFilter->FilterLineEdit()->clear();
        QCOMPARE(SignalViewsFixture::Shown(fx.allView), QStringLiteral("top(a(x,y),b,c,d,e),other(f)"));
    }

    void literalBracketsMatch()
    {
        SignalViewsFixture fx;
        fx.AddSignal(fx.group.value("dgD"), QStringLiteral("other/sig[3]"), 1);
        fx.ips.RebuildSignals();
        fx.allView->SetSignals(&fx.ips.AllSignals());
        fx.allFilter->FilterLineEdit()->setText(QStringLiteral("sig[3]"));
        QCOMPARE(SignalViewsFixture::Shown(fx.allView), QStringLiteral("other(sig[3])"));
    }

    void optionsExcludeEachOther()
    {
        SignalViewsFixture fx;
        QAction* wildcards = fx.allFilter->OptionAction(HSignalsTreeViewFilter::Wildcards);
        QAction* regex = fx.allFilter->OptionAction(HSignalsTreeViewFilter::RegularExpressions);
        QVERIFY(wildcards->isChecked() && !regex->isChecked());
        QCOMPARE(fx.allView->Proxy()->PatternSyntax(), int(HSignalsTreeViewModelFilter::Wildcards));
        regex->trigger();
        QVERIFY(!wildcards->isChecked() && regex->isChecked());
        QCOMPARE(fx.allView->Proxy()->PatternSyntax(), int(HSignalsTreeViewModelFilter::RegularExpression));
        regex->trigger();
        QVERIFY(!wildcards->isChecked() && !regex->isChecked());
        QCOMPARE(fx.allView->Proxy()->PatternSyntax(), int(HSignalsTreeViewModelFilter::PlainText));
    }

    void filterOnOneColumnOrAll()
    {
        SignalViewsFixture fx;
        QComboBox* column = fx.allFilter->FilterOnColumnComboBox();
        QCOMPARE(column->itemText(0), QStringLiteral("All columns"));
        QCOMPARE(column->itemText(1), QStringLiteral("Signal Name"));
        QCOMPARE(column->currentIndex(), 1);
        fx.allFilter->OptionAction(HSignalsTreeViewFilter::Hierarchical)->trigger();
        fx.allFilter->FilterLineEdit()->setText(QStringLiteral("dgB"));
        QCOMPARE(SignalViewsFixture::Shown(fx.allView), QString());
        column->setCurrentIndex(0);
        QCOMPARE(SignalViewsFixture::Shown(fx.allView), QStringLiteral("top(c)"));
    }

    void expansionComesBackAfterFiltering()
    {
        SignalViewsFixture fx;
        const QModelIndex top = fx.allView->model()->index(0, 0);
        fx.allView->expand(top);
        fx.allFilter->FilterLineEdit()->setText(QStringLiteral("x"));
        fx.allFilter->FilterLineEdit()->setText(QStringLiteral("y"));
        fx.allFilter->FilterLineEdit()->clear();
        QVERIFY(fx.allView->isExpanded(fx.allView->model()->index(0, 0)));
        QVERIFY(!fx.allView->isExpanded(fx.allView->model()->index(0, 0, fx.allView->model()->index(0, 0))));
    }

    void removingRowsPrunesBranches()
    {
        SignalViewsFixture fx;
        fx.allView->RemoveItems(fx.Items(fx.allView, {"top/a/x"}));
        QCOMPARE(SignalViewsFixture::Shown(fx.allView), QStringLiteral("top(a(y),b,c,d,e),other(f)"));
        fx.allView->RemoveItems(fx.Items(fx.allView, {"top/a/y", "top/b"}));
        QCOMPARE(SignalViewsFixture::Shown(fx.allView), QStringLiteral("top(c,d,e),other(f)"));
        // The view edits the project's list in place.
        QVERIFY(!fx.ips.AllSignals().Items().contains(fx.signal.value("top/a/x")));
    }

    void sortCyclesThroughThreeStates()
    {
        SignalViewsFixture fx;
        fx.allFilter->ViewTypeComboBox()->setCurrentIndex(1);
        QHeaderView* header = fx.allView->header();
        const QString modelOrder = SignalViewsFixture::Shown(fx.allView);
        Q_EMIT header->sectionClicked(0);
        QCOMPARE(SignalViewsFixture::Shown(fx.allView),
                 QStringLiteral("other/f,top/a/x,top/a/y,top/b,top/c,top/d,top/e"));
        Q_EMIT header->sectionClicked(0);
        QCOMPARE(SignalViewsFixture::Shown(fx.allView),
                 QStringLiteral("top/e,top/d,top/c,top/b,top/a/y,top/a/x,other/f"));
        Q_EMIT header->sectionClicked(0);
        QCOMPARE(SignalViewsFixture::Shown(fx.allView), modelOrder);
        QVERIFY(!header->isSortIndicatorShown());
        Q_EMIT header->sectionClicked(0);
        QCOMPARE(fx.allView->SortState(), 1);
    }

    void hiddenColumnKeepsItsWidth()
    {
        SignalViewsFixture fx;
        fx.allView->setColumnWidth(2, 123);
        QAction* width = fx.allView->ColumnMenu()->actions().at(2);
        width->trigger();
        QVERIFY(fx.allView->isColumnHidden(2));
        width->trigger();
        QVERIFY(!fx.allView->isColumnHidden(2));
        QCOMPARE(fx.allView->columnWidth(2), 123);
    }

    void dragPixmapListsAtMostSeventeenLines_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("lines");
        QTest::newRow("17 names") << 17 << 17;
        QTest::newRow("18 names: 16 and dots") << 18 << 17;
        QTest::newRow("one name") << 1 << 1;
    }
    void dragPixmapListsAtMostSeventeenLines()
    {
        QFETCH(int, count);
        QFETCH(int, lines);
        HSignalsTreeViewItem root(QStringLiteral("ROOT item"), nullptr, nullptr);
        HSignalsTreeViewItemList items;
        for (int i = 0; i < count; ++i) {
            items << new HSignalsTreeViewItem(QStringLiteral("n%1").arg(i), nullptr, &root);
            root.AppendChild(items.last());
        }
        const int lineHeight = QFontMetrics(QFont(QStringLiteral("Arial"))).height();
        QCOMPARE(HSignalsTreeView::DragPixmap(items).height(), lineHeight * (lines + 1));
    }

    void doubleClickMovesOnward()
    {
        SignalViewsFixture fx;
        fx.page.show();
        fx.allView->expandAll();
        DoubleClick(fx.allView, fx.Items(fx.allView, {"top/a/x"}).first());
        fx.Drain();
        QCOMPARE(fx.Names(fx.selected), QStringList({"top/a/x"}));
        QVERIFY(fx.signal.value("top/a/x")->Selected());
        // Selected rows are disabled in the all-signals list; the added row
        // is revealed in the selected list.
        const QModelIndex row = fx.allView->Model()->IndexOf(fx.Items(fx.allView, {"top/a/x"}).first());
        QVERIFY(!(fx.allView->Model()->flags(row) & Qt::ItemIsEnabled));
        QCOMPARE(row.sibling(row.row(), 1).data().toString(), QStringLiteral("Selected"));
        QVERIFY(fx.selectedView->isExpanded(fx.selectedView->model()->index(0, 0)));
        DoubleClick(fx.selectedView, fx.Items(fx.selectedView, {"top/a/x"}).first());
        fx.Drain();
        QCOMPARE(fx.Names(fx.trigger), QStringList({"top/a/x"}));
        QVERIFY(fx.signal.value("top/a/x")->HasTrigger());
        // The trigger list's row never moves further.
        DoubleClick(fx.triggerView, fx.Items(fx.triggerView, {"top/a/x"}).first());
        QVERIFY(fx.pending.isEmpty());
    }

    void droppingABranchAddsItsSignals()
    {
        SignalViewsFixture fx;
        fx.Send(HSignalActionType::Move, HSignalView::All, HSignalView::Selected, fx.Items(fx.allView, {"top/a/y"}));
        HSignalsTreeViewItem* a = fx.allView->Model()->FindItem(fx.signal.value("top/a/x"))->Parent();
        std::unique_ptr<QMimeData> data(fx.allView->MakeDragData({a}));
        fx.selectedView->DropFrom(fx.allView, data.get(), QPoint(1, 1));
        fx.Drain();
        QCOMPARE(fx.Names(fx.selected), QStringList({"top/a/y", "top/a/x"}));
    }

    void dropsFromElsewhereAreIgnored()
    {
        SignalViewsFixture fx;
        // A payload with addresses that are no rows of the dragging list.
        HSignalAction forged(0);
        forged.SetSourceView(HSignalView::All);
        forged.SetItems({reinterpret_cast<HSignalsTreeViewItem*>(quintptr(0x10)),
                         fx.Items(fx.allView, {"top/b"}).first()});
        QMimeData data;
        data.setData(HSignalAction::MimeFormat(), HSignalAction::Encode(forged));
        data.setText(HSignalAction::MimeText());
        // Without a source in this program (another process's drag) the
        // data is not even read.
        fx.selectedView->DropFrom(nullptr, &data, QPoint(1, 1));
        QVERIFY(fx.pending.isEmpty());
        QVERIFY(!fx.triggerView->AcceptsDrag(nullptr, &data));
        // From one of our lists, only that list's own rows are kept.
        fx.selectedView->DropFrom(fx.allView, &data, QPoint(1, 1));
        fx.Drain();
        QCOMPARE(fx.Names(fx.selected), QStringList({"top/b"}));
        // A payload that claims another source list is refused.
        fx.triggerView->DropFrom(fx.allView, &data, QPoint(1, 1));
        QVERIFY(fx.pending.isEmpty());
        // Truncated data is refused.
        QMimeData cut;
        cut.setData(HSignalAction::MimeFormat(), HSignalAction::Encode(forged).left(14));
        cut.setText(HSignalAction::MimeText());
        fx.selectedView->DropFrom(fx.allView, &cut, QPoint(1, 1));
        QVERIFY(fx.pending.isEmpty());
    }

    void payloadRoundTrip()
    {
        HSignalAction action(HSignalActionType::Highlight);
        action.SetSourceView(1);
        action.SetTargetView(2);
        const QByteArray bytes = HSignalAction::Encode(action);
        // type, source, target and both counts, big-endian.
        QCOMPARE(bytes.toHex(), QByteArray("00000087000000010000000200000000" "00000000"));
        QMimeData data;
        data.setData(HSignalAction::MimeFormat(), bytes);
        HSignalAction read;
        QVERIFY(HSignalAction::Decode(&data, read));
        QCOMPARE(read.Type(), qint32(HSignalActionType::Highlight));
        QCOMPARE(read.TargetView(), 2);
    }

    void dropOnAllSignalsOnlyFromSelected()
    {
        SignalViewsFixture fx;
        ToTrigger(fx, {"top/a/x", "top/a/y"});
        std::unique_ptr<QMimeData> fromTrigger(fx.triggerView->MakeDragData(fx.Items(fx.triggerView, {"top/a/x"})));
        QVERIFY(!fx.allView->AcceptsDrag(fx.triggerView, fromTrigger.get()));
        std::unique_ptr<QMimeData> fromSelected(fx.selectedView->MakeDragData(fx.Items(fx.selectedView, {"top/a/x"})));
        QVERIFY(fx.allView->AcceptsDrag(fx.selectedView, fromSelected.get()));
        // Taken out of the selected list by dragging it back: out of the
        // trigger list too, and its trigger record goes.
        fx.allView->DropFrom(fx.selectedView, fromSelected.get(), QPoint(1, 1));
        fx.Drain();
        QCOMPARE(fx.Names(fx.selected), QStringList({"top/a/y"}));
        QCOMPARE(fx.Names(fx.trigger), QStringList({"top/a/y"}));
        QVERIFY(!fx.signal.value("top/a/x")->Selected());
        QVERIFY(!fx.signal.value("top/a/x")->HasTrigger());
    }

    void deleteFromSelectedKeepsTheTriggerRecord()
    {
        SignalViewsFixture fx;
        fx.page.show();
        ToTrigger(fx, {"top/a/x"});
        SelectRows(fx.selectedView, fx.Items(fx.selectedView, {"top/a/x"}));
        QTest::keyClick(fx.selectedView, Qt::Key_Delete);
        fx.Drain();
        QVERIFY(fx.selected.Items().isEmpty());
        QVERIFY(fx.trigger.Items().isEmpty());
        QVERIFY(!fx.signal.value("top/a/x")->Selected());
        QVERIFY(fx.signal.value("top/a/x")->HasTrigger());
    }

    void repeatedDeleteIsHarmless()
    {
        SignalViewsFixture fx;
        fx.page.show();
        ToTrigger(fx, {"top/a/x"});
        SelectRows(fx.triggerView, fx.Items(fx.triggerView, {"top/a/x"}));
        // Two presses before the queue serves the first: the second names
        // rows that are gone by then.
        QTest::keyClick(fx.triggerView, Qt::Key_Delete);
        QTest::keyClick(fx.triggerView, Qt::Key_Delete);
        fx.Drain();
        QVERIFY(fx.trigger.Items().isEmpty());
        QVERIFY(!fx.signal.value("top/a/x")->HasTrigger());
        QVERIFY(fx.unit.value("cu2")->CanTrigger());
    }

    void triggersComeFromOneCaptureUnit()
    {
        SignalViewsFixture fx;
        fx.Send(HSignalActionType::Move, HSignalView::All, HSignalView::Selected,
                fx.Items(fx.allView, {"top/a/x", "top/d", "top/e", "other/f"}));
        // Data-only signals and signals of a second IP are left out.
        std::unique_ptr<QMimeData> data(
            fx.selectedView->MakeDragData(fx.Items(fx.selectedView, {"top/e", "top/d", "other/f"})));
        fx.triggerView->DropFrom(fx.selectedView, data.get(), QPoint(1, 1));
        fx.Drain();
        QCOMPARE(fx.Names(fx.trigger), QStringList({"top/d"}));
        QVERIFY(fx.unit.value("cu2")->CanTrigger());
        QVERIFY(!fx.unit.value("cu1")->CanTrigger());
        QVERIFY(!fx.unit.value("cu3")->CanTrigger());
        // The selected list shows who can trigger.
        const QModelIndex x = fx.selectedView->Model()->IndexOf(fx.Items(fx.selectedView, {"top/a/x"}).first(), 1);
        QCOMPARE(x.data().toString(), QStringLiteral("No"));
        const QModelIndex d = fx.selectedView->Model()->IndexOf(fx.Items(fx.selectedView, {"top/d"}).first(), 1);
        QCOMPARE(d.data().toString(), QStringLiteral("Selected"));
        // A drag holding a signal of another unit is not taken.
        std::unique_ptr<QMimeData> other(fx.selectedView->MakeDragData(fx.Items(fx.selectedView, {"top/a/x"})));
        QVERIFY(!fx.triggerView->AcceptsDrag(fx.selectedView, other.get()));
        // Removing the last trigger signal frees every unit.
        fx.Send(HSignalActionType::Delete, HSignalView::Trigger, -1, fx.Items(fx.triggerView, {"top/d"}));
        QVERIFY(fx.unit.value("cu1")->CanTrigger());
        QVERIFY(fx.unit.value("cu3")->CanTrigger());
    }

    void oneDataGroupPerCaptureUnit()
    {
        SignalViewsFixture fx;
        fx.page.show();
        Highlight(fx, {"top/a/x"});
        fx.Drain();
        QVERIFY(!fx.group.value("dgB")->Available());
        QVERIFY(fx.group.value("dgA")->Available());
        const QModelIndex c = fx.allView->Model()->IndexOf(fx.Items(fx.allView, {"top/c"}).first(), 1);
        QCOMPARE(c.data().toString(), QStringLiteral("Not available"));
        fx.allView->clearSelection();
        fx.Drain();
        QVERIFY(fx.group.value("dgB")->Available());
        // A selected signal keeps its unit's other groups out.
        fx.Send(HSignalActionType::Move, HSignalView::All, HSignalView::Selected, fx.Items(fx.allView, {"top/a/y"}));
        Highlight(fx, {"top/a/x"});
        fx.Drain();
        fx.allView->clearSelection();
        fx.Drain();
        QVERIFY(!fx.group.value("dgB")->Available());
    }

    void groupsMetFirstWin()
    {
        SignalViewsFixture fx;
        auto* action = new HSignalAction(HSignalActionType::Highlight);
        action->SetSourceView(HSignalView::All);
        action->SetItems(fx.Items(fx.allView, {"top/a/x", "top/c"}));
        fx.pending.enqueue(action);
        fx.Drain();
        QVERIFY(fx.group.value("dgA")->Available());
        QVERIFY(!fx.group.value("dgB")->Available());
    }

    void busRule_data()
    {
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<int>("rangeOperation");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("trigger");
        QTest::addColumn<QString>("warning");
        const QString two = QStringLiteral("The number of busses is limited to 2 when no range operator is used.");
        const QString one = QStringLiteral("The number of busses is limited to 1 when a range operator is used.");
        QTest::newRow("two busses pass") << QStringList{"top/a/x"} << -1 << QStringList{"top/a/y"}
                                         << QStringList{"top/a/x", "top/a/y"} << QString();
        QTest::newRow("a third bus is refused") << QStringList{"top/a/x", "top/a/y"} << -1 << QStringList{"top/c"}
                                                << QStringList{"top/a/x", "top/a/y"} << two;
        QTest::newRow("one-bit signals always pass") << QStringList{"top/a/x", "top/a/y"} << -1 << QStringList{"top/b"}
                                                     << QStringList{"top/a/x", "top/a/y", "top/b"} << QString();
        QTest::newRow("a range allows one bus") << QStringList{"top/a/x"} << 7 << QStringList{"top/a/y"}
                                                << QStringList{"top/a/x"} << one;
    }
    void busRule()
    {
        QFETCH(QStringList, first);
        QFETCH(int, rangeOperation);
        QFETCH(QStringList, added);
        QFETCH(QStringList, trigger);
        QFETCH(QString, warning);
        SignalViewsFixture fx;
        fx.allFilter->ViewTypeComboBox()->setCurrentIndex(1);
        ToTrigger(fx, first);
        if (rangeOperation >= 0)
            fx.triggerView->TriggerWidget(fx.signal.value(first.first()))->OperationBox()->setCurrentIndex(rangeOperation);
        fx.Send(HSignalActionType::Move, HSignalView::All, HSignalView::Selected, fx.Items(fx.allView, added));
        std::unique_ptr<QMimeData> data(fx.selectedView->MakeDragData(fx.Items(fx.selectedView, added)));
        fx.triggerView->DropFrom(fx.selectedView, data.get(), QPoint(1, 1));
        fx.Drain();
        QCOMPARE(fx.Names(fx.trigger), trigger);
        QCOMPARE(fx.warnings, warning.isEmpty() ? QStringList() : QStringList{warning});
        for (const QString& name : added)
            QCOMPARE(fx.signal.value(name)->HasTrigger(), trigger.contains(name));
    }

    void threeEnabledBussesRefusedOnCheck()
    {
        SignalViewsFixture fx;
        fx.signal.value("top/b")->SetWidth(8);
        ToTrigger(fx, {"top/a/x", "top/a/y"});
        // With x disabled by its check box a third bus comes in...
        HSignalsTreeViewItem* x = fx.Items(fx.triggerView, {"top/a/x"}).first();
        const QModelIndex box = fx.triggerView->Model()->IndexOf(x);
        fx.triggerView->Model()->setData(box, Qt::Unchecked, Qt::CheckStateRole);
        QVERIFY(!fx.signal.value("top/a/x")->GetTrigger()->Enabled());
        QVERIFY(!fx.triggerView->TriggerWidget(fx.signal.value("top/a/x"))->isEnabled());
        ToTrigger(fx, {"top/b"});
        QCOMPARE(fx.Names(fx.trigger), QStringList({"top/a/x", "top/a/y", "top/b"}));
        QVERIFY(fx.warnings.isEmpty());
        // ...and x cannot be enabled again, by its box or by the toolbar.
        fx.triggerView->Model()->setData(box, Qt::Checked, Qt::CheckStateRole);
        QVERIFY(!fx.signal.value("top/a/x")->GetTrigger()->Enabled());
        fx.Send(HSignalActionType::EnableTriggers, HSignalView::Trigger, -1, {x});
        QVERIFY(!fx.signal.value("top/a/x")->GetTrigger()->Enabled());
        const QString two = QStringLiteral("The number of busses is limited to 2 when no range operator is used.");
        QCOMPARE(fx.warnings, QStringList({two, two}));
        // Once another bus is off it can.
        fx.Send(HSignalActionType::DisableTriggers, HSignalView::Trigger, -1, fx.Items(fx.triggerView, {"top/b"}));
        fx.Send(HSignalActionType::EnableTriggers, HSignalView::Trigger, -1, {x});
        QVERIFY(fx.signal.value("top/a/x")->GetTrigger()->Enabled());
        QVERIFY(!fx.signal.value("top/b")->GetTrigger()->Enabled());
    }

    void rangeOperationRevertsWhenTooManyBusses()
    {
        SignalViewsFixture fx;
        ToTrigger(fx, {"top/a/x", "top/a/y"});
        HTriggerWidget* widget = fx.triggerView->TriggerWidget(fx.signal.value("top/a/y"));
        QVERIFY(widget);
        widget->OperationBox()->setCurrentIndex(7);
        QCOMPARE(fx.warnings, QStringList({"The number of busses is limited to 1 when a range operator is used."}));
        QCOMPARE(widget->OperationText(), QStringLiteral("=="));
        QCOMPARE(fx.signal.value("top/a/y")->GetTrigger()->Operation(), 0);
        QVERIFY(widget->Value2Widget()->isHidden());
    }

    void triggerWidgetShowsTheRecord_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("radix");
        QTest::addColumn<int>("stored");
        QTest::newRow("one bit offers two operations") << 1 << 0 << 2 << "==" << "X" << "bin" << 0;
        QTest::newRow("twelve bits, three digits") << 12 << 0 << 8 << "==" << "XXX" << "hex" << 0;
        QTest::newRow("a stored range") << 8 << 6 << 8 << "[...]" << "XX" << "hex" << 6;
        QTest::newRow("one bit with a comparison it lacks") << 1 << 3 << 2 << "" << "X" << "bin" << 0;
    }
    void triggerWidgetShowsTheRecord()
    {
        QFETCH(int, width);
        QFETCH(int, operation);
        QFETCH(int, entries);
        QFETCH(QString, shown);
        QFETCH(QString, value);
        QFETCH(QString, radix);
        QFETCH(int, stored);
        HSignal signal(nullptr);
        signal.SetWidth(width);
        signal.SetTrigger(true);
        signal.GetTrigger()->SetOperation(operation);
        HTriggerWidget widget(&signal);
        QCOMPARE(widget.OperationBox()->count(), entries);
        QCOMPARE(widget.OperationText(), shown);
        QCOMPARE(signal.GetTrigger()->Operation(), stored);
        QCOMPARE(signal.GetTrigger()->Value1(), value);
        QCOMPARE(signal.GetTrigger()->Value1Radix(), radix);
        QCOMPARE(signal.GetTrigger()->Value2(), value);
        QCOMPARE(signal.GetTrigger()->Value2Radix(), radix);
        QCOMPARE(widget.Value2Widget()->isHidden(), stored < 6);
        if (stored == 6) {
            QCOMPARE(widget.Label(1)->text(), QStringLiteral("<html>&ge;</html>"));
            QCOMPARE(widget.Label(2)->text(), QStringLiteral("&&"));
            QCOMPARE(widget.Label(3)->text(), QStringLiteral("<html>&le;</html>"));
        }
    }

    void restoreLayoutFromSettings()
    {
        SignalViewsFixture fx;
        WriteSignalViewType(0, 1);
        WriteSignalViewType(1, 0);
        WriteTreeExpandState(1, 1);
        fx.Send(HSignalActionType::Move, HSignalView::All, HSignalView::Selected, fx.Items(fx.allView, {"top/a/x"}));
        fx.selectedView->collapseAll();
        fx.pending.enqueue(new HAction(HSignalActionType::RestoreLayout));
        fx.Drain();
        QVERIFY(fx.allView->Model()->ListMode());
        QVERIFY(fx.selectedView->isExpanded(fx.selectedView->model()->index(0, 0)));
        auto settings = MakeHalvernSettings();
        settings->remove(QStringLiteral("SignalsLayout"));
    }

    void otherActionsPassUndone()
    {
        SignalViewsFixture fx;
        HAction other(HActionType::Capture);
        fx.handler.Handle(&other);
        QVERIFY(!other.Done());
        HSignalAction empty(HSignalActionType::Delete);
        empty.SetSourceView(HSignalView::Trigger);
        fx.handler.Handle(&empty);
        QVERIFY(empty.Done());
    }

    void sectionOpensAndClosesWithItsFunnel()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* section = new FilterSection(&window);
        layout->addWidget(section);
        auto* content = new QVBoxLayout;
        auto* filter = new HSignalsTreeViewFilter;
        content->addWidget(filter);
        section->SetTitle(QStringLiteral("All Signals"));
        section->SetContentLayout(content);
        section->SetHeaderLineVisible(false);
        window.show();
        QVERIFY(!section->IsExpanded());
        QCOMPARE(section->ToggleButton()->text(), QStringLiteral("All Signals"));
        QTest::mouseClick(section->FunnelButton(), Qt::LeftButton);
        QVERIFY(section->IsExpanded());
        QVERIFY(ZarTest::WaitFor([&] { return section->Animation()->state() == QAbstractAnimation::Stopped; }));
        QVERIFY(section->ContentArea()->maximumHeight() >= filter->sizeHint().height());
        // Content that grows while open is shown whole after the update.
        auto* extra = new QLabel(QStringLiteral("more"));
        extra->setMinimumHeight(80);
        content->addWidget(extra);
        section->UpdateHeights();
        QCOMPARE(section->ContentArea()->maximumHeight(), content->sizeHint().height());
        QTest::mouseClick(section->FunnelButton(), Qt::LeftButton);
        QVERIFY(!section->IsExpanded());
        QVERIFY(ZarTest::WaitFor([&] { return section->ContentArea()->maximumHeight() == 0; }));
        section->SetExpanded(true);
        QVERIFY(section->IsExpanded());
    }

    void checkOfATriggerUnitEmptiesTheItems()
    {
        SignalViewsFixture fx;
        fx.unit.value("cu1")->SetCanTrigger(false);
        HSignalAction check(HSignalActionType::CheckTriggerUnit);
        check.SetItems(fx.Items(fx.allView, {"top/d", "top/a/x"}));
        fx.handler.Handle(&check);
        QVERIFY(check.Done());
        QVERIFY(check.Items().isEmpty());
    }
};

ZAR_TEST(SignalViewsTest)
#include "tst_signalviews.moc"
