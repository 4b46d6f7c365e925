// The user side of the ECO flow, driven through its widgets: the reference
// rebuilt from the netlist, the design browser, the probe tables with their
// ticks, buttons, menu and drops, the page's bitstream field, and a whole
// run against the stand-in Vivado from the page.
#include "ZarTest.h"
#include "ZarTestFileDialog.h"

#include "EcoFixtures.h"

#include "eco/Eco.h"
#include "eco/EcoDesignBrowserWidget.h"
#include "eco/EcoProbeTables.h"
#include "eco/EcoRefUpdateFromNetlist.h"
#include "eco/EcoSourceProbes.h"
#include "eco/EcoUi.h"

#include "common/AppState.h"
#include "common/ZarProcess.h"
#include "common/ZarMsgBox.h"

#include "tests/insertion/LinkedVivado.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QDataStream>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

struct SourceEntry
{
    QString name;
    int width;
    int offset;
    int available;
};

bool operator==(const SourceEntry& a, const SourceEntry& b)
{
    return a.name == b.name && a.width == b.width && a.offset == b.offset && a.available == b.available;
}

QList<SourceEntry> Entries(const EcoSourceProbes& source, int cu, int dg)
{
    QList<SourceEntry> entries;
    for (const EcoSourceProbe* probe : source.ProbesOf(cu, dg))
        entries.append({probe->name, probe->width, probe->offset, probe->available});
    return entries;
}

// A project with one capture unit whose data group probes a[3..0], b and
// c[1..0].
void FillProject(CfgDB& project)
{
    project.CoreInsertion()->RunInsertion()->SetIpInstanceName(QStringLiteral("zip"));
    CfgDBCaptureUnit* unit = project.CoreInsertion()->CaptureUnits()->AddCaptureUnit(false);
    AddProjectGroup(project, unit, {{"a[3..0]", 4, true, false}, {"b", 1, true, false}, {"c[1..0]", 2, true, false}});
}

QStringList Column(const QTableWidget* table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << (table->item(row, column) ? table->item(row, column)->text() : QString());
    return texts;
}

// Runs the action while the next modal window or popup is up, from the
// event loop that shows it.
void WhenShown(std::function<void(QWidget*)> action)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        QWidget* shown = QApplication::activePopupWidget();
        if (!shown)
            shown = QApplication::activeModalWidget();
        if (!shown)
            return;
        timer->stop();
        timer->deleteLater();
        action(shown);
    });
    timer->start();
}

// The page on a project without Vivado: the reference comes from the
// project alone.
struct Page
{
    Page()
    {
        FillProject(project);
        page.SetCfg(&project);
        page.resize(1318, 684);
        page.show();
        page.ShowPage();
        table = page.findChild<EcoTableWidget*>(QStringLiteral("eco_tableWidget"));
        disconnect = page.findChild<QPushButton*>(QStringLiteral("disconnect_pushButton"));
        consolidate = page.findChild<QPushButton*>(QStringLiteral("consolidate_pushButton"));
        browser = page.findChild<EcoDesignBrowserWidget*>(QStringLiteral("designBrowser_widget"));
    }

    QPoint CellCentre(int row, int column)
    {
        return table->visualRect(table->model()->index(row, column)).center();
    }
    void Click(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, CellCentre(row, 1));
    }
    QList<int> Ticked() { return table->Selection().rows; }
    // The browser connected (without Vivado: an empty tree) and given a
    // top holding the nets.
    EcoDesignBrowserItem* Browse(const QStringList& nets)
    {
        browser->Refresh(true);
        EcoDesignBrowserItem* root = browser->Root();
        auto* top = new EcoDesignBrowserItem(EcoDesignBrowserItem::Top, QStringLiteral("top"), root);
        browser->Model()->BeginReset();
        root->AddChild(top);
        browser->Model()->EndReset();
        browser->AppendNets(top, nets);
        return top;
    }

    CfgDB project;
    EcoUi page;
    EcoTableWidget* table = nullptr;
    QPushButton* disconnect = nullptr;
    QPushButton* consolidate = nullptr;
    EcoDesignBrowserWidget* browser = nullptr;
};

}  // namespace

Q_DECLARE_METATYPE(SourceEntry)

class EcoRefUpdateTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { ZarMsgBox::setGuiEnabled(false); }

    void rebuildsGroups_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<SourceEntry>>("expected");
        QTest::newRow("bus bits then a net") << QStringList{"d[0]", "d[1]", "d[2]", "d[3]", "x"}
                                             << QList<SourceEntry>{{"d[3..0]", 4, 0, 0}, {"x", 1, 4, 0}};
        QTest::newRow("ground bits are available")
            << QStringList{"const0_cu0_dg0_Data[0]", "const0_cu0_dg0_Data[1]", "const0_cu0_dg0_Data[2]",
                           "const0_cu0_dg0_Data[3]"}
            << QList<SourceEntry>{{"const0_cu0_dg0_Data[3..0]", 4, 0, 1}};
        QTest::newRow("lone bus bit is a net") << QStringList{"d[5]", "y"}
                                               << QList<SourceEntry>{{"d[5]", 1, 0, 0}, {"y", 1, 1, 0}};
        QTest::newRow("no names empties the group") << QStringList{} << QList<SourceEntry>{};
    }
    void rebuildsGroups()
    {
        QFETCH(QStringList, names);
        QFETCH(QList<SourceEntry>, expected);
        CfgDB project;
        FillProject(project);
        EcoSourceProbes source;
        source.Build(&project);
        EcoItemTree tree;
        EcoRefUpdateFromNetlist update(&project, nullptr, &source, &tree);
        QSignalSpy events(&update, &EcoRefUpdateFromNetlist::EcoEvent);
        QVERIFY(update.UpdateDataGroup(0, 0, names).IsEmpty());
        QCOMPARE(Entries(source, 0, 0), expected);
        QCOMPARE(events.size(), 1);
        const auto reset = events.at(0).at(0).value<EcoOperation>();
        QCOMPARE(reset.type, int(EcoOpTypeResetDataGroup));
        QCOMPARE(reset.captureUnit, 0);
        QCOMPARE(reset.dataGroup, 0);
        QCOMPARE(reset.sourceProbes, &source.CaptureUnits());
    }

    void failureStopsTheRun()
    {
        // Without a link the first query fails: nothing rebuilt, not updated.
        CfgDB project;
        FillProject(project);
        EcoSourceProbes source;
        source.Build(&project);
        const QList<SourceEntry> before = Entries(source, 0, 0);
        EcoItemTree tree;
        EcoRefUpdateFromNetlist update(&project, nullptr, &source, &tree);
        QSignalSpy events(&update, &EcoRefUpdateFromNetlist::EcoEvent);
        bool updated = true;
        const ZarRes res = update.UpdateFromNetlist(&updated);
        QCOMPARE(res.Codes(), QList<quint32>{0x80010C09u});
        QVERIFY(!updated);
        QCOMPARE(events.size(), 0);
        QCOMPARE(Entries(source, 0, 0), before);

        // A reference without capture units queries nothing.
        EcoSourceProbes empty;
        EcoRefUpdateFromNetlist none(&project, nullptr, &empty, &tree);
        updated = true;
        QVERIFY(none.UpdateFromNetlist(&updated).IsEmpty());
        QVERIFY(!updated);
    }
};

class EcoBrowserWidgetTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { ZarMsgBox::setGuiEnabled(false); }

    void groupsBusBits()
    {
        EcoDesignBrowserWidget browser;
        EcoDesignBrowserItem* root = browser.Root();
        auto* top = new EcoDesignBrowserItem(EcoDesignBrowserItem::Top, QStringLiteral("top"), root);
        root->AddChild(top);
        QStringList names;
        for (int i = 0; i < 8; ++i)
            names << QStringLiteral("d[%1]").arg(i);
        names << QStringLiteral("a[0]") << QStringLiteral("x[1]") << QStringLiteral("y[0]");
        browser.AppendNets(top, names);

        EcoDesignBrowserModel* model = browser.Model();
        const QModelIndex topIndex = model->index(0, 0);
        QStringList shown;
        for (int row = 0; row < model->rowCount(topIndex); ++row)
            shown << model->index(row, 0, topIndex).data().toString();
        QCOMPARE(shown, (QStringList{"d[7..0]", "a[0]", "x[1]", "y[0]"}));
        const QModelIndex bus = model->index(0, 0, topIndex);
        QCOMPARE(model->Item(bus)->kind, int(EcoDesignBrowserItem::Bus));
        QCOMPARE(model->rowCount(bus), 8);
        QCOMPARE(model->index(7, 0, bus).data().toString(), QStringLiteral("d[7]"));
        QCOMPARE(model->Item(model->index(1, 0, topIndex))->kind, int(EcoDesignBrowserItem::Net));
        QCOMPARE(model->Item(model->index(3, 0, topIndex))->kind, int(EcoDesignBrowserItem::Net));
        QVERIFY(top->netsLoaded);
        QVERIFY(browser.Contains(model->Item(model->index(2, 0, bus))));
        EcoDesignBrowserItem stranger;
        QVERIFY(!browser.Contains(&stranger));
    }

    void connectedStates()
    {
        EcoDesignBrowserWidget browser;
        browser.show();
        const auto label = [&browser] {
            QLabel* shown = browser.findChild<QLabel*>();
            return shown && !shown->isHidden() ? shown->text() : QString();
        };
        QCOMPARE(label(), QStringLiteral("Vivado not connected"));
        QSignalSpy connected(&browser, &EcoDesignBrowserWidget::VivadoConnected);
        QSignalSpy compatibility(&browser, &EcoDesignBrowserWidget::CheckIpEcoCompatibility);
        browser.Refresh(true);
        QVERIFY(browser.View());
        QVERIFY(browser.IsConnected());
        QCOMPARE(connected.size(), 1);
        QCOMPARE(compatibility.size(), 1);
        browser.Refresh(false);
        QVERIFY(!browser.View());
        QVERIFY(ZarTest::WaitFor([&] { return label() == QLatin1String("Vivado not connected"); }));
    }

    void payloadLayout()
    {
        EcoDesignBrowserItem first;
        EcoDesignBrowserItem second;
        std::unique_ptr<QMimeData> mime(EcoDesignBrowserTreeView::MakeMimeData(EcoSelectedNets({&first, &second})));
        QCOMPARE(mime->text(), QStringLiteral("Hello"));
        const QByteArray bytes = mime->data(QStringLiteral("EcoBrowser/Nets"));
        QCOMPARE(bytes.size(), 20);
        QCOMPARE(bytes.left(4), QByteArray("\0\0\0\2", 4));
        quint64 handle = 0;
        for (int i = 0; i < 8; ++i)
            handle = (handle << 8) | quint8(bytes.at(4 + i));
        QCOMPARE(handle, quint64(reinterpret_cast<quintptr>(&first)));
    }
};

class EcoProbeTablesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { ZarMsgBox::setGuiEnabled(false); }

    void tableShowsTheResult()
    {
        Page p;
        QCOMPARE(Column(p.table, 1), (QStringList{"a[3..0]", "b", "c[1..0]"}));
        QCOMPARE(Column(p.table, 2), (QStringList{"D/-", "D/-", "D/-"}));
        QCOMPARE(p.table->item(0, 2)->toolTip(), QStringLiteral("Data only"));
        QCOMPARE(Column(p.table, 3), (QStringList{"4", "1", "2"}));
        QCOMPARE(Column(p.table, 4), (QStringList{"3..0", "4", "6..5"}));
        auto* source = p.page.findChild<SourceTableWidget*>(QStringLiteral("source_tableWidget"));
        QCOMPARE(Column(source, 0), (QStringList{"a[3..0]", "b", "c[1..0]"}));
        QCOMPARE(Column(source, 1), (QStringList{"D/-", "D/-", "D/-"}));
        QCOMPARE(Column(source, 3), (QStringList{"3..0", "4", "6..5"}));
        QVERIFY(!p.disconnect->isEnabled());
        QVERIFY(!p.consolidate->isEnabled());
    }

    void ticks()
    {
        Page p;
        // Shift with no anchor is a plain click.
        p.Click(1, Qt::ShiftModifier);
        QCOMPARE(p.Ticked(), QList<int>{1});
        p.Click(2, Qt::ShiftModifier);
        QCOMPARE(p.Ticked(), (QList<int>{1, 2}));
        p.Click(0);
        QCOMPARE(p.Ticked(), QList<int>{0});
        p.Click(2, Qt::ShiftModifier);
        QCOMPARE(p.Ticked(), (QList<int>{0, 1, 2}));
        QVERIFY(p.table->RowCheckBox(1)->isChecked());
        // Ctrl on a ticked row unticks it and drops the anchor.
        p.Click(1, Qt::ControlModifier);
        QCOMPARE(p.Ticked(), (QList<int>{0, 2}));
        QVERIFY(!p.table->RowCheckBox(1)->isChecked());
        p.Click(1, Qt::ShiftModifier);
        QCOMPARE(p.Ticked(), QList<int>{1});
        QVERIFY(p.disconnect->isEnabled());
        // Ctrl+A on the page ticks every row; other keys update the buttons.
        QTest::keyClick(&p.page, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(p.Ticked(), (QList<int>{0, 1, 2}));
        QVERIFY(p.table->RowCheckBox(0)->isChecked());
        QTest::keyClick(&p.page, Qt::Key_B);
        QCOMPARE(p.Ticked(), (QList<int>{0, 1, 2}));
    }

    void mixedSelectionDisablesBoth()
    {
        Page p;
        p.Click(0);
        QTest::mouseClick(p.disconnect, Qt::LeftButton);
        QCOMPARE(Column(p.table, 1), (QStringList{"<available>", "b", "c[1..0]"}));
        QCOMPARE(p.table->item(0, 1)->foreground().color(), QColor(Qt::green));
        QVERIFY(!p.disconnect->isEnabled());
        QCOMPARE(p.Ticked(), QList<int>{});

        // One available and one connected row: neither edit is offered.
        p.Click(0);
        QVERIFY(!p.disconnect->isEnabled());
        QVERIFY(p.consolidate->isEnabled());
        p.Click(1, Qt::ControlModifier);
        QCOMPARE(p.Ticked(), (QList<int>{0, 1}));
        QVERIFY(!p.disconnect->isEnabled());
        QVERIFY(!p.consolidate->isEnabled());
        QList<QPair<QString, bool>> entries;
        WhenShown([&entries](QWidget* shown) {
            auto* menu = qobject_cast<QMenu*>(shown);
            if (menu)
                for (QAction* action : menu->actions())
                    entries.append({action->text(), action->isEnabled()});
            shown->close();
        });
        QTest::mouseClick(p.table->viewport(), Qt::RightButton, Qt::NoModifier, p.CellCentre(1, 1));
        QCOMPARE(entries, (QList<QPair<QString, bool>>{
                              {"Disconnect probes", false}, {"Consolidate probes", false}, {"Restore from capture unit", false}}));
        QCOMPARE(Column(p.table, 1), (QStringList{"<available>", "b", "c[1..0]"}));
    }

    void menuDisconnects()
    {
        Page p;
        p.Click(2);
        WhenShown([](QWidget* shown) {
            auto* menu = qobject_cast<QMenu*>(shown);
            QVERIFY(menu);
            QAction* first = menu->actions().value(0);
            QVERIFY(first && first->isEnabled());
            first->trigger();
            menu->close();
        });
        QTest::mouseClick(p.table->viewport(), Qt::RightButton, Qt::NoModifier, p.CellCentre(2, 1));
        QCOMPARE(Column(p.table, 1), (QStringList{"a[3..0]", "b", "<available>"}));
        QCOMPARE(p.table->item(2, 1)->foreground().color(), QColor(Qt::green));
    }

    void dragOnlyOverAvailableName()
    {
        Page p;
        p.Click(0);
        QTest::mouseClick(p.disconnect, Qt::LeftButton);
        QMimeData mime;
        mime.setText(QStringLiteral("Hello"));
        const auto moveAccepted = [&](int row, int column) {
            const QPoint pos = p.CellCentre(row, column);
            QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(p.table->viewport(), &enter);
            if (!enter.isAccepted())
                return false;
            QDragMoveEvent move(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(p.table->viewport(), &move);
            return move.isAccepted();
        };
        QVERIFY(moveAccepted(0, 1));
        QVERIFY(!moveAccepted(0, 2));
        QVERIFY(!moveAccepted(0, 3));
        QVERIFY(!moveAccepted(0, 4));
        QVERIFY(!moveAccepted(1, 1));
        // Without the text the drag does not even enter.
        QMimeData bare;
        QDragEnterEvent enter(p.CellCentre(0, 1), Qt::CopyAction, &bare, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(p.table->viewport(), &enter);
        QVERIFY(!enter.isAccepted());
    }

    void drops()
    {
        Page p;
        p.Click(0);
        QTest::mouseClick(p.disconnect, Qt::LeftButton);
        EcoDesignBrowserItem* top = p.Browse({"n[0]", "n[1]", "n[2]", "n[3]"});
        EcoDesignBrowserTreeView* view = p.browser->View();
        QVERIFY(view);
        EcoDesignBrowserItem* bus = top->children.first();
        const QPoint at = p.CellCentre(0, 1);
        const QStringList before{"<available>", "b", "c[1..0]"};

        // A drop from outside the program's browser: another process gives
        // the drop no source, another view of ours is no design browser.
        std::unique_ptr<QMimeData> mime(EcoDesignBrowserTreeView::MakeMimeData(EcoSelectedNets({bus})));
        QVERIFY(!p.table->DropNets(mime.get(), nullptr, at));
        QTreeView otherView;
        QVERIFY(!p.table->DropNets(mime.get(), &otherView, at));
        // No nodes, or a handle that is no node of the tree.
        std::unique_ptr<QMimeData> none(EcoDesignBrowserTreeView::MakeMimeData(EcoSelectedNets()));
        QVERIFY(!p.table->DropNets(none.get(), view, at));
        EcoDesignBrowserItem stranger(EcoDesignBrowserItem::Net, QStringLiteral("s"), nullptr);
        std::unique_ptr<QMimeData> stale(EcoDesignBrowserTreeView::MakeMimeData(EcoSelectedNets({&stranger})));
        QVERIFY(!p.table->DropNets(stale.get(), view, at));
        QCOMPARE(Column(p.table, 1), before);

        // The view's own selection, dropped on the available row.
        const QModelIndex busIndex = p.browser->Filter()->mapFromSource(p.browser->Model()->index(0, 0, p.browser->Model()->index(0, 0)));
        view->selectionModel()->select(busIndex, QItemSelectionModel::ClearAndSelect);
        std::unique_ptr<QMimeData> own(view->SelectionMimeData());
        // On a connected row it is refused, as the drag shows it.
        QVERIFY(!p.table->DropNets(own.get(), view, p.CellCentre(1, 1)));
        QCOMPARE(Column(p.table, 1), before);
        QVERIFY(p.table->DropNets(own.get(), view, at));
        QCOMPARE(Column(p.table, 1), (QStringList{"n[3..0]", "b", "c[1..0]"}));
        QCOMPARE(p.table->item(0, 1)->foreground().color(), QColor(Qt::cyan));
    }
};


class EcoUiTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { ZarMsgBox::setGuiEnabled(false); }

    void openingAgainDropsEdits()
    {
        Page p;
        p.Click(1);
        QTest::mouseClick(p.disconnect, Qt::LeftButton);
        QCOMPARE(Column(p.table, 1), (QStringList{"a[3..0]", "<available>", "c[1..0]"}));
        p.page.ShowPage();
        QCOMPARE(Column(p.table, 1), (QStringList{"a[3..0]", "b", "c[1..0]"}));
        // Reset on the page restores the group too.
        p.Click(0);
        QTest::mouseClick(p.disconnect, Qt::LeftButton);
        QTest::mouseClick(p.page.findChild<QPushButton*>(QStringLiteral("reset_pushButton")), Qt::LeftButton);
        QCOMPARE(Column(p.table, 1), (QStringList{"a[3..0]", "b", "c[1..0]"}));
    }

    void emptyReference()
    {
        CfgDB project;
        EcoUi page;
        page.SetCfg(&project);
        page.show();
        page.ShowPage();
        QCOMPARE(page.findChild<QComboBox*>(QStringLiteral("captureUnit_comboBox"))->count(), 0);
        QCOMPARE(page.findChild<QComboBox*>(QStringLiteral("dataGroup_comboBox"))->count(), 0);
        QCOMPARE(page.findChild<QTableWidget*>(QStringLiteral("eco_tableWidget"))->rowCount(), 0);
        QCOMPARE(page.findChild<QTableWidget*>(QStringLiteral("source_tableWidget"))->rowCount(), 0);
        QVERIFY(!page.findChild<QPushButton*>(QStringLiteral("disconnect_pushButton"))->isEnabled());
        QVERIFY(!page.findChild<QPushButton*>(QStringLiteral("consolidate_pushButton"))->isEnabled());
        QTest::mouseClick(page.findChild<QPushButton*>(QStringLiteral("reset_pushButton")), Qt::LeftButton);
        QCOMPARE(page.findChild<QTableWidget*>(QStringLiteral("eco_tableWidget"))->rowCount(), 0);
    }

    void bitstreamFile()
    {
        Page p;
        CfgDBEcoFlow* flow = p.project.CoreInsertion()->EcoFlow();
        auto* edit = p.page.findChild<QLineEdit*>(QStringLiteral("bitstreamFile_lineEdit"));
        QTest::keyClicks(edit, QStringLiteral("typed"));
        QCOMPARE(flow->BitstreamFileName(), QStringLiteral("typed"));

        // Opening loads the field and writes nothing back.
        flow->SetBitstreamFileName(QStringLiteral("/work/top.bit"));
        p.page.ShowPage();
        QCOMPARE(edit->text(), QStringLiteral("/work/top.bit"));
        QCOMPARE(flow->BitstreamFileName(), QStringLiteral("/work/top.bit"));
        QTest::keyClicks(edit, QStringLiteral("2"));
        QCOMPARE(flow->BitstreamFileName(), QStringLiteral("/work/top.bit2"));

        auto* browse = p.page.findChild<QPushButton*>(QStringLiteral("browseBitstream_pushButton"));
        WhenShown([](QWidget* shown) { shown->close(); });
        QTest::mouseClick(browse, Qt::LeftButton);
        QCOMPARE(edit->text(), QStringLiteral("/work/top.bit2"));
        QCOMPARE(flow->BitstreamFileName(), QStringLiteral("/work/top.bit2"));

        const QString chosen = ZarTest::ScratchDir() + QStringLiteral("/chosen.bit");
        WhenShown([chosen](QWidget* shown) {
            auto* dialog = qobject_cast<QFileDialog*>(shown);
            QVERIFY(dialog);
            QVERIFY(ZarTest::TypeFileName(dialog, chosen));
            static_cast<QDialog*>(dialog)->accept();
        });
        QTest::mouseClick(browse, Qt::LeftButton);
        QCOMPARE(edit->text(), chosen);
        QCOMPARE(flow->BitstreamFileName(), chosen);
    }

    void runAgainstVivado()
    {
        LinkedVivado linked(QStringLiteral("eco-page"));
        QStringList cells{QStringLiteral("{NAME u0_zip REF_NAME zip_wrapper IS_PRIMITIVE 0}"),
                          QStringLiteral("{NAME bufg_i REF_NAME BUFG IS_PRIMITIVE 1 STATUS PLACED}"),
                          QStringLiteral("{NAME u0_zip/ctrl REF_NAME ctrl IS_PRIMITIVE 0}")};
        QStringList nets{QStringLiteral("{NAME <const0> TYPE GROUND}"), QStringLiteral("{NAME <const1> TYPE POWER}")};
        QStringList pins;
        for (int i = 0; i < 16; ++i) {
            const QString cell = QStringLiteral("u0_zip/ctrl/reg_eco_id_reg[%1]").arg(i);
            cells << QStringLiteral("{NAME %1 REF_NAME FDRE IS_PRIMITIVE 1 STATUS PLACED}").arg(cell);
            pins << QStringLiteral("{NAME %1/D CELL %1 DIRECTION IN NET <const0> IS_CONNECTED 1}").arg(cell);
            pins << QStringLiteral("{NAME %1/CE CELL %1 DIRECTION IN NET <const0> IS_CONNECTED 1}").arg(cell);
        }
        for (int i = 0; i < 4; ++i) {
            nets << QStringLiteral("{NAME old_a[%1] TYPE SIGNAL IS_INTERNAL 0}").arg(i);
            nets << QStringLiteral("{NAME new_b[%1] TYPE SIGNAL IS_INTERNAL 0 MARK_DEBUG 1}").arg(i);
            pins << QStringLiteral("{NAME u0_zip/cu0_dg0_Data[%1] CELL u0_zip DIRECTION IN NET old_a[%1] IS_CONNECTED 1}")
                        .arg(i);
        }
        const QString design =
            QStringLiteral("version 2022.2\nseparator /\ndesigns {{NAME impl_1 TOP top}}\ncells {\n%1\n}\nnets {\n%2\n}\n"
                           "pins {\n%3\n}\n")
                .arg(cells.join(QLatin1Char('\n')), nets.join(QLatin1Char('\n')), pins.join(QLatin1Char('\n')));
        QVERIFY(linked.folder.WriteDesign(design));
        QVERIFY(linked.Link());

        CfgDB& project = linked.project;
        project.CoreInsertion()->RunInsertion()->SetIpInstanceName(QStringLiteral("zip"));
        CfgDBCaptureUnit* unit = project.CoreInsertion()->CaptureUnits()->AddCaptureUnit(false);
        // The project is behind the netlist: it still names p[3..0].
        AddProjectGroup(project, unit, {{"p[3..0]", 4, true, false}});
        const QString folder = linked.folder.Folder();
        const QString projectFile = folder + QStringLiteral("/eco.dpf");
        QVERIFY(ZarDir::MakePath(folder + QStringLiteral("/out")));
        AppState::Instance()->setValue(QStringLiteral("Project/FilePath"), projectFile);
        project.CoreInsertion()->EcoFlow()->SetBitstreamFileName(folder + QStringLiteral("/out/top.bit"));
        project.CoreInsertion()->EcoFlow()->SetDesignCheckpointEnable(false);

        EcoUi page;
        page.SetCfg(&project);
        page.SetVivadoIntf(&linked.program.intf);
        page.Engine()->SetDbgCfgPath(folder + QStringLiteral("/NoDbgCfg.ini"));
        bool confirm = false;
        page.Engine()->SetConfirmation([&confirm](const EcoPendingTasks&, const EcoItemTree&) { return confirm; });
        QSignalSpy log(&page, &EcoUi::Log);
        page.resize(1318, 684);
        page.show();
        page.ShowPage();
        auto* source = page.findChild<SourceTableWidget*>(QStringLiteral("source_tableWidget"));
        auto* table = page.findChild<EcoTableWidget*>(QStringLiteral("eco_tableWidget"));
        const auto logged = [&log] {
            QStringList texts;
            for (const QList<QVariant>& call : log)
                texts << call.at(0).toString();
            return texts.join(QLatin1Char('\n'));
        };
        // The reference now shows what drives the pins.
        QVERIFY2(Column(source, 0) == QStringList{"old_a[3..0]"}, qPrintable(logged()));
        QCOMPARE(Column(table, 1), QStringList{"old_a[3..0]"});

        QTest::mouseClick(page.findChild<QPushButton*>(QStringLiteral("refreshBrowser_pushButton")), Qt::LeftButton);
        auto* browser = page.findChild<EcoDesignBrowserWidget*>(QStringLiteral("designBrowser_widget"));
        QVERIFY(browser->View());
        EcoDesignBrowserModel* model = browser->Model();
        const QModelIndex top = model->index(0, 0);
        QCOMPARE(top.data().toString(), QStringLiteral("top"));
        QModelIndex bus;
        QStringList shown;
        for (int row = 0; row < model->rowCount(top); ++row) {
            shown << model->index(row, 0, top).data().toString();
            if (shown.last() == QLatin1String("new_b[3..0]"))
                bus = model->index(row, 0, top);
        }
        QVERIFY2(bus.isValid(), qPrintable(shown.join(QLatin1Char(' '))));

        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                          table->visualRect(table->model()->index(0, 1)).center());
        QTest::mouseClick(page.findChild<QPushButton*>(QStringLiteral("disconnect_pushButton")), Qt::LeftButton);
        QCOMPARE(Column(table, 1), QStringList{"<available>"});
        EcoDesignBrowserTreeView* view = browser->View();
        view->selectionModel()->select(browser->Filter()->mapFromSource(bus), QItemSelectionModel::ClearAndSelect);
        std::unique_ptr<QMimeData> mime(view->SelectionMimeData());
        QVERIFY(table->DropNets(mime.get(), view, table->visualRect(table->model()->index(0, 1)).center()));
        QCOMPARE(Column(table, 1), QStringList{"new_b[3..0]"});

        // Cancelling the pending tasks keeps the edits and changes nothing.
        auto* run = page.findChild<QPushButton*>(QStringLiteral("runEco_pushButton"));
        QTest::mouseClick(run, Qt::LeftButton);
        QCOMPARE(project.CoreInsertion()->EcoId(), quint16(0));
        QCOMPARE(Column(table, 1), QStringList{"new_b[3..0]"});
        QCOMPARE(Column(source, 0), QStringList{"old_a[3..0]"});

        confirm = true;
        QTest::mouseClick(run, Qt::LeftButton);
        QVERIFY2(project.CoreInsertion()->EcoId() == 1, qPrintable(logged()));
        const CfgDBDataGroup* group = project.CoreInsertion()->CaptureUnits()->CaptureUnitAt(0)->DataGroupAt(0);
        QCOMPARE(group->NrOfSignals(), 1);
        QCOMPARE(group->SignalAt(0)->Probe()->Name(), QStringLiteral("new_b[3..0]"));
        CfgDB reread;
        QCOMPARE(reread.Load(projectFile, true), 0u);
        QCOMPARE(reread.CoreInsertion()->EcoId(), quint16(1));
        QCOMPARE(reread.CoreInsertion()->CaptureUnits()->CaptureUnitAt(0)->DataGroupAt(0)->SignalAt(0)->Probe()->Name(),
                 QStringLiteral("new_b[3..0]"));
        // The page read the new netlist back.
        QCOMPARE(Column(source, 0), QStringList{"new_b[3..0]"});
        QCOMPARE(Column(table, 1), QStringList{"new_b[3..0]"});
        QVERIFY(table->item(0, 1)->foreground().color() != QColor(Qt::cyan));
    }
};

ZAR_TEST(EcoRefUpdateTest)
ZAR_TEST(EcoBrowserWidgetTest)
ZAR_TEST(EcoProbeTablesTest)
ZAR_TEST(EcoUiTest)
#include "tst_ecoui.moc"
