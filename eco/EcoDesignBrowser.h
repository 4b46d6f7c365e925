// The data behind the ECO design browser: the tree of cells, nets and buses
// of the design open in Vivado, its item model and filter, the Vivado
// queries that fetch names, and the selection of nodes that travels from
// the browser to the ECO table and into ECO operations.
//
// The nodes belong to the GUI thread. A selection holds node pointers that
// stay valid only until the next refresh of the tree.
#pragma once

#include "common/ZarRes.h"

#include <QAbstractItemModel>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>

class QDataStream;
class VivadoIntf;

class EcoDesignBrowserItem
{
public:
    enum Kind { Top = 0, Cell = 1, Net = 2, Bus = 3 };

    // The invisible root: kind Top, no name, no parent.
    EcoDesignBrowserItem();
    // The parent does not adopt the node; AddChild does.
    EcoDesignBrowserItem(int kind, const QString& name, EcoDesignBrowserItem* parent);
    ~EcoDesignBrowserItem();
    EcoDesignBrowserItem(const EcoDesignBrowserItem&) = delete;
    EcoDesignBrowserItem& operator=(const EcoDesignBrowserItem&) = delete;

    int kind = Top;
    QString name;
    EcoDesignBrowserItem* parent = nullptr;
    QList<EcoDesignBrowserItem*> children;
    bool cellsLoaded = false;
    bool netsLoaded = false;

    void AddChild(EcoDesignBrowserItem* child) { children.append(child); }
    EcoDesignBrowserItem* Child(int row) const;
    int Row() const;
    // Empties the name and deletes every child with its subtree.
    void DeleteChildren();
    // The path from the top; a bus adds nothing to its bits' paths.
    QString FullPath() const;
    // The full path without its first component; empty without separator.
    QString HierarchicalName() const;
    // 1 for a net, the bits of a bus, -1 otherwise.
    int BitCount() const;

    static void SetSeparator(const QString& separator);
    static QString Separator();
    static int TotalBits(const QList<EcoDesignBrowserItem*>& items);
    // The cells of the list, in order; whether there is any.
    static bool SelectedCells(const QList<EcoDesignBrowserItem*>& items, QList<EcoDesignBrowserItem*>& cells);

private:
    QString PathFor(bool childAsks) const;
};

// Nodes picked in the browser (not owned). Streams as a 32-bit count and
// each node's address as a 64-bit integer: valid inside this process only.
class EcoSelectedNets : public QList<EcoDesignBrowserItem*>
{
public:
    EcoSelectedNets() = default;
    EcoSelectedNets(const QList<EcoDesignBrowserItem*>& list) : QList<EcoDesignBrowserItem*>(list) {}
    static void RegisterMetaType();
};
Q_DECLARE_METATYPE(EcoSelectedNets)

QDataStream& operator<<(QDataStream& stream, const EcoSelectedNets& nets);
QDataStream& operator>>(QDataStream& stream, EcoSelectedNets& nets);

class EcoDesignBrowserModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    // The root is the widget's, not owned.
    EcoDesignBrowserModel(EcoDesignBrowserItem* root, QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    EcoDesignBrowserItem* Item(const QModelIndex& index) const;

    // The widget builds and changes the nodes itself, inside these.
    void BeginInsertRows(const QModelIndex& parent, int first, int last) { beginInsertRows(parent, first, last); }
    void EndInsertRows() { endInsertRows(); }
    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }

private:
    EcoDesignBrowserItem* root;
};

class EcoDesignBrowserFilter : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit EcoDesignBrowserFilter(QObject* parent = nullptr);
};

// The Vivado queries of one design browser; one call at a time.
class EcoDesignQuery
{
public:
    explicit EcoDesignQuery(VivadoIntf* vivado) : vivado(vivado) {}

    const QString& Separator() const { return separator; }
    ZarRes ReadSeparator();
    ZarRes TopName(QString& top);
    ZarRes SetCurrentInstance(const QString& path);
    ZarRes ChildCells(const QString& path, QStringList& names);
    ZarRes Nets(const QString& path, QStringList& names);
    // The children of many modules with one script: keys are module paths;
    // names found are appended under their parent path.
    ZarRes ChildCellsOfMany(QMap<QString, QStringList>& map);
    ZarRes NetsOfMany(QMap<QString, QStringList>& map);
    // The text before the last separator; empty without one.
    QString ParentPath(const QString& path) const;

    // The many-modules script (cells or nets) for the given keys.
    static QString ManyModulesScript(const QStringList& modules, bool cells);

private:
    ZarRes NamesBelow(const QString& path, const QString& command, quint32 code, QStringList& names);
    ZarRes ManyModules(QMap<QString, QStringList>& map, bool cells);

    VivadoIntf* vivado;
    QString separator;
};
