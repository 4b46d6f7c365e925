// The design browser's nodes, item model and selection stream, and its
// Vivado queries against the user's Vivado (the stand-in on loopback).
#include "ZarTest.h"

#include "eco/EcoDesignBrowser.h"

#include "common/ZarMsgBox.h"

#include "tests/insertion/LinkedVivado.h"

#include <QDataStream>
#include <QIcon>

namespace {

// Top t with cell u1 holding the bus b (bits b[0], b[1]) and the net n.
struct Tree
{
    Tree()
    {
        EcoDesignBrowserItem::SetSeparator(QStringLiteral("/"));
        top = new EcoDesignBrowserItem(EcoDesignBrowserItem::Top, QStringLiteral("t"), &root);
        root.AddChild(top);
        cell = new EcoDesignBrowserItem(EcoDesignBrowserItem::Cell, QStringLiteral("u1"), top);
        top->AddChild(cell);
        bus = new EcoDesignBrowserItem(EcoDesignBrowserItem::Bus, QStringLiteral("b[1..0]"), cell);
        cell->AddChild(bus);
        for (int i = 0; i < 2; ++i)
            bus->AddChild(new EcoDesignBrowserItem(EcoDesignBrowserItem::Net, QStringLiteral("b[%1]").arg(i), bus));
        net = new EcoDesignBrowserItem(EcoDesignBrowserItem::Net, QStringLiteral("n"), cell);
        cell->AddChild(net);
    }
    EcoDesignBrowserItem root;
    EcoDesignBrowserItem* top;
    EcoDesignBrowserItem* cell;
    EcoDesignBrowserItem* bus;
    EcoDesignBrowserItem* net;
};

QString Design()
{
    return QStringLiteral(
        "version 2022.2\nseparator /\n"
        "designs {{NAME impl_1 TOP top_design}}\n"
        "cells {\n"
        "{NAME u_user REF_NAME user IS_PRIMITIVE 0}\n"
        "{NAME u_user/sub10 REF_NAME sub IS_PRIMITIVE 0}\n"
        "{NAME u_user/sub9 REF_NAME sub IS_PRIMITIVE 0}\n"
        "{NAME u_user/Sub2 REF_NAME sub IS_PRIMITIVE 0}\n"
        "{NAME u_user/lut REF_NAME LUT2 IS_PRIMITIVE 1}\n"
        "{NAME u_user/sub9/leaf REF_NAME leaf IS_PRIMITIVE 0}\n"
        "{NAME u_other REF_NAME other IS_PRIMITIVE 0}\n"
        "}\n"
        "nets {\n"
        "{NAME u_user/d10 TYPE SIGNAL}\n"
        "{NAME u_user/d9 TYPE SIGNAL}\n"
        "{NAME u_user/clk TYPE GLOBAL_CLOCK}\n"
        "{NAME u_user/sub9/x TYPE SIGNAL}\n"
        "}\n");
}

}  // namespace

class EcoDesignBrowserTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { ZarMsgBox::setGuiEnabled(false); }

    void paths()
    {
        Tree tree;
        QCOMPARE(tree.bus->Child(0)->FullPath(), QStringLiteral("t/u1/b[0]"));
        QCOMPARE(tree.bus->Child(1)->HierarchicalName(), QStringLiteral("u1/b[1]"));
        QCOMPARE(tree.bus->HierarchicalName(), QStringLiteral("u1/b[1..0]"));
        QCOMPARE(tree.net->HierarchicalName(), QStringLiteral("u1/n"));
        QCOMPARE(tree.top->HierarchicalName(), QString());
        QCOMPARE(tree.top->Row(), 0);
        QCOMPARE(tree.net->Row(), 1);
        QVERIFY(!tree.cell->Child(-1));
        QVERIFY(!tree.cell->Child(2));
    }

    void bitCounts()
    {
        Tree tree;
        QCOMPARE(tree.cell->BitCount(), -1);
        QCOMPARE(tree.bus->BitCount(), 2);
        QCOMPARE(tree.net->BitCount(), 1);
        auto* wide = new EcoDesignBrowserItem(EcoDesignBrowserItem::Bus, QStringLiteral("w[3..0]"), tree.cell);
        tree.cell->AddChild(wide);
        for (int i = 0; i < 4; ++i)
            wide->AddChild(new EcoDesignBrowserItem(EcoDesignBrowserItem::Net, QStringLiteral("w[%1]").arg(i), wide));
        QCOMPARE(EcoDesignBrowserItem::TotalBits({tree.cell, wide}), 3);
        QList<EcoDesignBrowserItem*> cells;
        QVERIFY(EcoDesignBrowserItem::SelectedCells({tree.net, tree.cell, wide}, cells));
        QCOMPARE(cells, QList<EcoDesignBrowserItem*>{tree.cell});
        QVERIFY(!EcoDesignBrowserItem::SelectedCells({tree.net}, cells));
        QVERIFY(cells.isEmpty());
    }

    void model()
    {
        Tree tree;
        EcoDesignBrowserModel model(&tree.root);
        QCOMPARE(model.rowCount(), 1);
        const QModelIndex top = model.index(0, 0);
        QCOMPARE(model.data(top, Qt::DisplayRole).toString(), QStringLiteral("t"));
        QVERIFY(!model.data(top, Qt::DecorationRole).isValid());
        QVERIFY(!model.parent(top).isValid());
        const QModelIndex cell = model.index(0, 0, top);
        QCOMPARE(model.parent(cell), top);
        QCOMPARE(model.rowCount(cell), 2);
        QCOMPARE(model.rowCount(model.index(1, 0, cell)), 0);  // a net never expanded
        QVERIFY(!model.index(5, 0, cell).isValid());
        QVERIFY(!model.index(0, 1, cell).isValid());
        const QIcon icon = model.data(cell, Qt::DecorationRole).value<QIcon>();
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.availableSizes().value(0), QSize(16, 16));
        QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Header 1"));
        QVERIFY(!model.headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());

        EcoDesignBrowserFilter filter;
        filter.setSourceModel(&model);
        filter.setFilterWildcard(QStringLiteral("b?0?"));
        // A match deep down keeps its ancestors.
        QCOMPARE(filter.rowCount(), 1);

        tree.root.DeleteChildren();
        QCOMPARE(tree.root.children.size(), 0);
    }

    void selectionStream()
    {
        Tree tree;
        const EcoSelectedNets nets({tree.bus, tree.net, tree.cell});
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << nets;
        }
        QCOMPARE(bytes.size(), 4 + 3 * 8);
        QDataStream in(bytes);
        quint32 count = 0;
        in >> count;
        QCOMPARE(count, 3u);
        QDataStream again(bytes);
        EcoSelectedNets back;
        again >> back;
        QCOMPARE(QList<EcoDesignBrowserItem*>(back), QList<EcoDesignBrowserItem*>(nets));

        // A cut stream reads what it holds.
        QDataStream cut(bytes.left(4 + 8));
        EcoSelectedNets part;
        cut >> part;
        QCOMPARE(part.size(), 1);
    }

    void queries()
    {
        LinkedVivado linked(QStringLiteral("eco-browser"));
        QVERIFY(linked.folder.WriteDesign(Design()));
        QVERIFY(linked.Link());
        EcoDesignQuery query(&linked.program.intf);

        QString top;
        QVERIFY(!query.TopName(top).HasError());
        QCOMPARE(top, QStringLiteral("top_design"));
        QCOMPARE(query.Separator(), QStringLiteral("/"));
        QCOMPARE(query.ParentPath(QStringLiteral("a/b/c")), QStringLiteral("a/b"));
        QCOMPARE(query.ParentPath(QStringLiteral("abc")), QString());

        QStringList cells;
        QVERIFY(!query.ChildCells(QStringLiteral("u_user"), cells).HasError());
        QCOMPARE(cells, (QStringList{"u_user/Sub2", "u_user/sub9", "u_user/sub10"}));
        QStringList nets;
        QVERIFY(!query.Nets(QStringLiteral("u_user"), nets).HasError());
        QCOMPARE(nets, (QStringList{"u_user/d9", "u_user/d10"}));

        QMap<QString, QStringList> many;
        many.insert(QStringLiteral("u_user"), {});
        many.insert(QStringLiteral("u_user/sub9"), {});
        QVERIFY(!query.ChildCellsOfMany(many).HasError());
        QCOMPARE(many.value(QStringLiteral("u_user")), (QStringList{"u_user/Sub2", "u_user/sub9", "u_user/sub10"}));
        QCOMPARE(many.value(QStringLiteral("u_user/sub9")), QStringList{"u_user/sub9/leaf"});
        QMap<QString, QStringList> manyNets;
        manyNets.insert(QStringLiteral("u_user/sub9"), {});
        QVERIFY(!query.NetsOfMany(manyNets).HasError());
        QCOMPARE(manyNets.value(QStringLiteral("u_user/sub9")), QStringList{"u_user/sub9/x"});

        // A failed query leaves the list as it was.
        EcoDesignQuery unlinked(nullptr);
        QStringList kept{QStringLiteral("keep")};
        const ZarRes res = unlinked.ChildCells(QStringLiteral("u_user"), kept);
        QCOMPARE(res.Codes(), QList<quint32>{0x80010411u});
        QCOMPARE(res.Entry(0).text, QStringLiteral("Failed to set current instance in Vivado."));
        QCOMPARE(kept, QStringList{"keep"});
        QMap<QString, QStringList> untouched{{QStringLiteral("a"), {QStringLiteral("x")}}};
        const ZarRes many2 = unlinked.NetsOfMany(untouched);
        QCOMPARE(many2.Entry(0).text, QStringLiteral("Failed to get nets for nets { a }"));
        QCOMPARE(untouched.value(QStringLiteral("a")), QStringList{"x"});
    }
};

ZAR_TEST(EcoDesignBrowserTest)
#include "tst_ecodesignbrowser.moc"
