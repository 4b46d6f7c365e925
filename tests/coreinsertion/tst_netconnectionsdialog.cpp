// The "Connect Probes" dialog: the signal filter's three ways of matching,
// and the dialog against a user's Vivado (the stand-in, linked on
// loopback): browsing, adding buses and bits, the probe limit, the clock
// choice, and the data group page's Edit Probes round trip.
#include "CaptureFixture.h"
#include "NetDialogSteps.h"

#include "coreinsertion/DataGroup.h"
#include "coreinsertion/NetConnectionsDialog.h"

#include "insertion/NetlistExplorer.h"
#include "tests/insertion/LinkedVivado.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

namespace {

const char* const DialogDesign = R"(
version 2022.2
separator /
designs {
    {NAME synth_1 TOP top PART xc7k325tffg900-2}
}
cells {
    {NAME clk_IBUF_BUFG_inst REF_NAME BUFG PRIMITIVE_LEVEL LEAF IS_PRIMITIVE 1 STATUS UNPLACED}
    {NAME u_core REF_NAME core IS_PRIMITIVE 0}
    {NAME u_core/u_sub REF_NAME sub IS_PRIMITIVE 0}
    {NAME u_io REF_NAME io IS_PRIMITIVE 0}
}
nets {
    {NAME clk TYPE SIGNAL}
    {NAME clk_BUFG TYPE GLOBAL_CLOCK}
    {NAME {u_core/d[0]} TYPE SIGNAL}
    {NAME {u_core/d[1]} TYPE SIGNAL}
    {NAME {u_core/d[2]} TYPE SIGNAL}
    {NAME {u_core/d[3]} TYPE SIGNAL}
    {NAME u_core/valid TYPE SIGNAL}
    {NAME u_core/core_clk TYPE LOCAL_CLOCK}
    {NAME {u_core/u_sub/s[0]} TYPE SIGNAL}
}
)";

struct DialogFixture : CaptureFixture
{
    DialogFixture() : linked(QStringLiteral("vivado-%1").arg(++count)), explorer(&linked.program.intf) {}
    bool Link() { return linked.folder.WriteDesign(QString::fromLatin1(DialogDesign)) && linked.Link(); }

    void Configure(NetConnectionsDialog& dialog, int mode)
    {
        dialog.SetMode(mode);
        dialog.SetVivadoIntf(&linked.program.intf);
        dialog.SetNetlistExplorer(&explorer);
    }

    static int count;
    LinkedVivado linked;
    NetlistExplorer explorer;
};
int DialogFixture::count = 0;

template <class W>
W* Child(QWidget* dialog, const char* name)
{
    return dialog->findChild<W*>(QLatin1String(name));
}

QStringList TopTexts(const QTreeWidget* tree)
{
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        texts.append(tree->topLevelItem(i)->text(0));
    return texts;
}

QTreeWidgetItem* HierarchyItem(QWidget* dialog, const QString& text)
{
    QTreeWidget* tree = Child<QTreeWidget>(dialog, "DesignHierarchy_treeWidget");
    const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.value(0);
}

// Waits until the dialog has built its hierarchy, then opens the cell.
bool OpenCell(QWidget* dialog, const QString& cell)
{
    if (!ZarTest::WaitFor([&] { return HierarchyItem(dialog, cell) != nullptr; }))
        return false;
    QTreeWidget* tree = Child<QTreeWidget>(dialog, "DesignHierarchy_treeWidget");
    tree->setCurrentItem(HierarchyItem(dialog, cell));
    return ZarTest::WaitFor([&] { return Child<QTreeWidget>(dialog, "FoundSignals_treeWidget")->topLevelItemCount() > 0; });
}

void SelectFound(QWidget* dialog, const QString& text)
{
    QTreeWidget* found = Child<QTreeWidget>(dialog, "FoundSignals_treeWidget");
    found->clearSelection();
    for (QTreeWidgetItem* item : found->findItems(text, Qt::MatchExactly | Qt::MatchRecursive))
        item->setSelected(true);
}

}  // namespace

class NetConnectionsDialogTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { ZarMsgBox::setGuiEnabled(false); }

    void signalFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<QStringList>("kept");
        const int plain = NetConnectionsDialog::PlainText;
        const int wild = NetConnectionsDialog::PlainTextWildcards;
        const int regexp = NetConnectionsDialog::RegularExpression;
        QTest::newRow("wildcards: data* begins with data") << "data*" << wild << false << QStringList{"data", "data_out", "Data_in"};
        QTest::newRow("wildcards: *data ends with data") << "*data" << wild << false << QStringList{"data", "my_data"};
        QTest::newRow("wildcards: data alone is the name data") << "data" << wild << false << QStringList{"data"};
        QTest::newRow("wildcards with case") << "data*" << wild << true << QStringList{"data", "data_out"};
        QTest::newRow("plain text: contains") << "data" << plain << false
                                              << QStringList{"data", "data_out", "my_data", "Data_in", "x_data_y"};
        QTest::newRow("plain text with case") << "Data" << plain << true << QStringList{"Data_in"};
        QTest::newRow("regular expression anywhere") << "a_[io]" << regexp << false
                                                     << QStringList{"data_out", "Data_in"};
        QTest::newRow("an invalid expression matches nothing") << "(" << regexp << false << QStringList{};
        QTest::newRow("an empty filter keeps all") << "" << wild << true
                                                   << QStringList{"data", "data_out", "my_data", "Data_in", "x_data_y"};
    }
    void signalFilter()
    {
        QFETCH(QString, filter);
        QFETCH(int, type);
        QFETCH(bool, caseSensitive);
        QFETCH(QStringList, kept);
        const QStringList names{"data", "data_out", "my_data", "Data_in", "x_data_y"};
        QCOMPARE(NetConnectionsDialog::FilterNetNames(names, filter, type, caseSensitive), kept);
    }

    void escapeDoesNotClose()
    {
        CaptureFixture f;
        NetConnectionsDialog dialog(f.unit);
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(dialog.Result(), -1);
        Child<QPushButton>(&dialog, "Cancel_pushButton")->click();
        QCOMPARE(dialog.Result(), 1);
    }

    void dataNetsFromTheDesign()
    {
        DialogFixture f;
        QVERIFY(f.Link());
        NetConnectionsDialog dialog(f.unit);
        f.Configure(dialog, NetConnectionsDialog::DataMode);
        dialog.SetDataSignals({"clk"});
        bool checked = false;
        OnNetDialog([&](NetConnectionsDialog* shown) {
            checked = true;
            QVERIFY(OpenCell(shown, QStringLiteral("u_core")));
            QTreeWidget* found = Child<QTreeWidget>(shown, "FoundSignals_treeWidget");
            QCOMPARE(TopTexts(found), (QStringList{"d[3..0]", "valid"}));
            QTreeWidgetItem* bus = found->topLevelItem(0);
            QCOMPARE(bus->childCount(), 4);
            QCOMPARE(bus->child(0)->text(0), QStringLiteral("d[0]"));
            QCOMPARE(bus->child(3)->text(0), QStringLiteral("d[3]"));
            QVERIFY(HierarchyItem(shown, QStringLiteral("u_sub")));

            SelectFound(shown, QStringLiteral("d[3..0]"));
            Child<QPushButton>(shown, "AddSelection_pushButton")->click();
            Child<QPushButton>(shown, "AddSelection_pushButton")->click();
            SelectFound(shown, QStringLiteral("d[2]"));
            Child<QPushButton>(shown, "AddSelection_pushButton")->click();
            QCOMPARE(shown->DataSignals(), (QStringList{"clk", "u_core/d[3..0]", "u_core/d[2]"}));
            QCOMPARE(Child<QLabel>(shown, "nrOfProbes_label")->text(), QStringLiteral("Number of probes : 6"));

            // A hint line adds nothing.
            Child<QLineEdit>(shown, "filterSignals_lineEdit")->setText(QStringLiteral("vali"));
            QCOMPARE(TopTexts(found), QStringList{"valid"});
            Child<QPushButton>(shown, "Done_pushButton")->click();
        });
        dialog.exec();
        QVERIFY(checked);
        QCOMPARE(dialog.Result(), 0);
        QCOMPARE(dialog.DataSignals(), (QStringList{"clk", "u_core/d[3..0]", "u_core/d[2]"}));
    }

    void probeLimitHoldsDone()
    {
        DialogFixture f;
        QVERIFY(f.Link());
        f.unit->SetExtendedSamplingFrequency(true);  // 1024 data probes
        NetConnectionsDialog dialog(f.unit);
        f.Configure(dialog, NetConnectionsDialog::DataMode);
        dialog.SetDataSignals({"big[1021..0]"});
        OnNetDialog([&](NetConnectionsDialog* shown) {
            QVERIFY(OpenCell(shown, QStringLiteral("u_core")));
            QPushButton* done = Child<QPushButton>(shown, "Done_pushButton");
            QVERIFY(done->isEnabled());
            SelectFound(shown, QStringLiteral("d[3..0]"));
            Child<QPushButton>(shown, "AddSelection_pushButton")->click();
            QCOMPARE(Child<QLabel>(shown, "nrOfProbes_label")->text(),
                     QStringLiteral("<font color='#FF5555'>Number of probes : 1026. Maximum allowed is 1024!</font>"));
            QVERIFY(!done->isEnabled());
            QListWidget* list = Child<QListWidget>(shown, "DataSignals_listWidget");
            list->clearSelection();
            list->item(1)->setSelected(true);
            Child<QPushButton>(shown, "RemoveSelection_pushButton")->click();
            QCOMPARE(Child<QLabel>(shown, "nrOfProbes_label")->text(), QStringLiteral("Number of probes : 1022"));
            QVERIFY(done->isEnabled());
            Child<QPushButton>(shown, "Cancel_pushButton")->click();
        });
        dialog.exec();
        QCOMPARE(dialog.Result(), 1);
    }

    void clockModeTakesTheLastSelected()
    {
        DialogFixture f;
        QVERIFY(f.Link());
        NetConnectionsDialog dialog(f.unit);
        f.Configure(dialog, NetConnectionsDialog::ClockMode);
        dialog.SetClock(QStringLiteral("u_core/core_clk"));
        OnNetDialog([&](NetConnectionsDialog* shown) {
            // The dialog opens on the clock's cell and selects it.
            QTreeWidget* found = Child<QTreeWidget>(shown, "FoundSignals_treeWidget");
            QVERIFY(ZarTest::WaitFor([&] { return found->currentItem() != nullptr; }));
            QCOMPARE(found->currentItem()->text(0), QStringLiteral("core_clk"));
            QTreeWidget* tree = Child<QTreeWidget>(shown, "DesignHierarchy_treeWidget");
            tree->setCurrentItem(tree->topLevelItem(0));
            QVERIFY(ZarTest::WaitFor([&] { return TopTexts(found).contains(QStringLiteral("clk_BUFG")); }));
            for (int i = 0; i < found->topLevelItemCount(); ++i)
                found->topLevelItem(i)->setSelected(true);
            Child<QPushButton>(shown, "AddSelection_pushButton")->click();
            Child<QPushButton>(shown, "Done_pushButton")->click();
        });
        dialog.exec();
        QCOMPARE(dialog.Result(), 0);
        QCOMPARE(dialog.Clock(), QStringLiteral("clk_BUFG"));
    }

    // The data group page's button, the dialog, Done: the group holds the nets.
    void editProbesRoundTrip()
    {
        DialogFixture f;
        QVERIFY(f.Link());
        DataGroup page;
        page.SetVivadoIntf(&f.linked.program.intf);
        page.SetNetlistExplorer(&f.explorer);
        page.SetDataGroup(f.project.ProbesDictionary(), f.project.CoreInsertion(), f.unit, f.group, 0);
        page.show();
        QPushButton* edit = Child<QPushButton>(&page, "EditProbes_pushButton");
        bool seen = false;
        OnNetDialog([&](NetConnectionsDialog* shown) {
            seen = true;
            QVERIFY(!edit->isEnabled());
            QVERIFY(OpenCell(shown, QStringLiteral("u_core")));
            Child<QPushButton>(shown, "AddAll_pushButton")->click();
            Child<QPushButton>(shown, "Done_pushButton")->click();
        });
        edit->click();
        QVERIFY(seen);
        QVERIFY(edit->isEnabled());
        QCOMPARE(f.Names(), (QStringList{"u_core/d[3..0]", "u_core/valid"}));
        QCOMPARE(f.group->DataWidth(), 5);
    }
};

ZAR_TEST(NetConnectionsDialogTest)
#include "tst_netconnectionsdialog.moc"
