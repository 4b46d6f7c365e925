#include "EcoDesignBrowser.h"

#include "EcoScripts.h"

#include "common/ReturnMessages.h"
#include "common/ZarHelpers.h"
#include "common/ZarTclWord.h"
#include "insertion/VivadoIntf.h"

#include <QDataStream>
#include <QIcon>
#include <QPixmap>
#include <QRegularExpression>

#include <algorithm>

namespace {

QString& SharedSeparator()
{
    static QString separator = QStringLiteral("/");
    return separator;
}

QString CatalogueText(quint32 code)
{
    return ReturnMessages::Instance()->Text(code);
}

void SortNames(QStringList& names)
{
    std::stable_sort(names.begin(), names.end(), NaturalLessNoCase);
}

}  // namespace

EcoDesignBrowserItem::EcoDesignBrowserItem() = default;

EcoDesignBrowserItem::EcoDesignBrowserItem(int kind, const QString& name, EcoDesignBrowserItem* parent)
    : kind(kind), name(name), parent(parent)
{
}

EcoDesignBrowserItem::~EcoDesignBrowserItem()
{
    qDeleteAll(children);
}

EcoDesignBrowserItem* EcoDesignBrowserItem::Child(int row) const
{
    return row >= 0 && row < children.size() ? children.at(row) : nullptr;
}

int EcoDesignBrowserItem::Row() const
{
    if (!parent)
        return 0;
    return parent->children.indexOf(const_cast<EcoDesignBrowserItem*>(this));
}

void EcoDesignBrowserItem::DeleteChildren()
{
    name.clear();
    while (!children.isEmpty()) {
        EcoDesignBrowserItem* child = children.takeFirst();
        child->DeleteChildren();
        delete child;
    }
}

QString EcoDesignBrowserItem::FullPath() const
{
    return PathFor(false);
}

QString EcoDesignBrowserItem::PathFor(bool childAsks) const
{
    if (!parent)
        return name;
    const QString parentPath = parent->PathFor(true);
    if (kind == Bus && childAsks)
        return parentPath;
    if (!parentPath.isEmpty())
        return parentPath + SharedSeparator() + name;
    return name;
}

QString EcoDesignBrowserItem::HierarchicalName() const
{
    const QString path = FullPath();
    const QString separator = SharedSeparator();
    const int at = separator.isEmpty() ? -1 : path.indexOf(separator);
    if (at < 0)
        return QString();
    return path.mid(at + 1);
}

int EcoDesignBrowserItem::BitCount() const
{
    if (kind == Net)
        return 1;
    if (kind == Bus)
        return children.size();
    return -1;
}

void EcoDesignBrowserItem::SetSeparator(const QString& separator)
{
    SharedSeparator() = separator;
}

QString EcoDesignBrowserItem::Separator()
{
    return SharedSeparator();
}

int EcoDesignBrowserItem::TotalBits(const QList<EcoDesignBrowserItem*>& items)
{
    int total = 0;
    for (const EcoDesignBrowserItem* item : items)
        total += item->BitCount();
    return total;
}

bool EcoDesignBrowserItem::SelectedCells(const QList<EcoDesignBrowserItem*>& items,
                                         QList<EcoDesignBrowserItem*>& cells)
{
    cells.clear();
    for (EcoDesignBrowserItem* item : items)
        if (item->kind == Cell)
            cells << item;
    return !cells.isEmpty();
}

void EcoSelectedNets::RegisterMetaType()
{
    static const int id = qRegisterMetaType<EcoSelectedNets>("EcoSelectedNets");
    Q_UNUSED(id);
}

QDataStream& operator<<(QDataStream& stream, const EcoSelectedNets& nets)
{
    stream << quint32(nets.size());
    for (const EcoDesignBrowserItem* item : nets)
        stream << quint64(reinterpret_cast<quintptr>(item));
    return stream;
}

QDataStream& operator>>(QDataStream& stream, EcoSelectedNets& nets)
{
    quint32 count = 0;
    stream >> count;
    for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        quint64 address = 0;
        stream >> address;
        if (stream.status() != QDataStream::Ok)
            break;
        nets.append(reinterpret_cast<EcoDesignBrowserItem*>(quintptr(address)));
    }
    return stream;
}

EcoDesignBrowserModel::EcoDesignBrowserModel(EcoDesignBrowserItem* root, QObject* parent)
    : QAbstractItemModel(parent), root(root)
{
}

EcoDesignBrowserItem* EcoDesignBrowserModel::Item(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<EcoDesignBrowserItem*>(index.internalPointer()) : root;
}

QModelIndex EcoDesignBrowserModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    EcoDesignBrowserItem* child = Item(parent)->Child(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex EcoDesignBrowserModel::parent(const QModelIndex& index) const
{
    if (!index.isValid())
        return QModelIndex();
    EcoDesignBrowserItem* item = Item(index);
    EcoDesignBrowserItem* parentItem = item->parent;
    if (!parentItem || parentItem == root)
        return QModelIndex();
    return createIndex(parentItem->Row(), 0, parentItem);
}

int EcoDesignBrowserModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    return Item(parent)->children.size();
}

int EcoDesignBrowserModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant EcoDesignBrowserModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const EcoDesignBrowserItem* item = Item(index);
    if (role == Qt::DisplayRole)
        return item->name;
    if (role == Qt::DecorationRole) {
        EcoInitResources();
        QString icon;
        switch (item->kind) {
        case EcoDesignBrowserItem::Cell:
            icon = QStringLiteral(":/images/ECO/cell.png");
            break;
        case EcoDesignBrowserItem::Bus:
            icon = QStringLiteral(":/images/ECO/bus.png");
            break;
        case EcoDesignBrowserItem::Net:
            icon = QStringLiteral(":/images/ECO/net.png");
            break;
        default:
            return QVariant();
        }
        return QIcon(QPixmap(icon).scaled(16, 16, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    }
    return QVariant();
}

QVariant EcoDesignBrowserModel::headerData(int, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QStringLiteral("Header 1");
    return QVariant();
}

EcoDesignBrowserFilter::EcoDesignBrowserFilter(QObject* parent) : QSortFilterProxyModel(parent)
{
    setRecursiveFilteringEnabled(true);
    setDynamicSortFilter(true);
}

ZarRes EcoDesignQuery::ReadSeparator()
{
    ZarRes res;
    QString reply;
    if (!vivado || vivado->GetHierarchySeparator(&reply) != 0)
        res.AddEntry(0x8001040E, CatalogueText(0x8001040E), ZarRes::SevError);
    else
        separator = reply.trimmed();
    return res;
}

ZarRes EcoDesignQuery::TopName(QString& top)
{
    top.clear();
    ZarRes res = ReadSeparator();
    if (res.HasError())
        return res;
    QString designs;
    if (vivado->SendCmd(QStringLiteral("get_designs"), &designs, 0) != 0) {
        res.AddEntry(0x8001040F, CatalogueText(0x8001040F), ZarRes::SevError);
        return res;
    }
    if (designs.isEmpty())
        return res;
    const QString first = designs.split(QLatin1Char(' ')).first();
    QString reply;
    if (vivado->SendCmd(QStringLiteral("get_property TOP [get_designs %1]").arg(ZarTclWord(first)), &reply,
                        0) != 0) {
        res.AddEntry(0x80010410, CatalogueText(0x80010410), ZarRes::SevError);
        return res;
    }
    top = reply;
    return res;
}

ZarRes EcoDesignQuery::SetCurrentInstance(const QString& path)
{
    ZarRes res;
    QString cmd = QStringLiteral("current_instance -quiet");
    // The path is a design name: as one Tcl word, so that "gen[0]" is not run.
    if (!path.isEmpty())
        cmd += QStringLiteral("; current_instance -quiet %1").arg(ZarTclWord(path));
    QString reply;
    if (!vivado || vivado->SendCmd(cmd, &reply, 0) != 0)
        res.AddEntry(0x80010411, CatalogueText(0x80010411), ZarRes::SevError);
    return res;
}

ZarRes EcoDesignQuery::NamesBelow(const QString& path, const QString& command, quint32 code, QStringList& names)
{
    ZarRes res = SetCurrentInstance(path);
    if (res.HasError())
        return res;
    QString reply;
    if (vivado->SendCmd(command, &reply, 0) != 0) {
        res.AddEntry(code, CatalogueText(code), ZarRes::SevError);
        return res;
    }
    // Vivado lists names with brackets as braced Tcl words ({d[0]}); names
    // with braces of their own are refused before they reach a script.
    reply.remove(QLatin1Char('{'));
    reply.remove(QLatin1Char('}'));
    QStringList found = reply.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    SortNames(found);
    names = found;
    return res;
}

ZarRes EcoDesignQuery::ChildCells(const QString& path, QStringList& names)
{
    return NamesBelow(path, QStringLiteral("get_cells -filter {!IS_PRIMITIVE}"), 0x80010413, names);
}

ZarRes EcoDesignQuery::Nets(const QString& path, QStringList& names)
{
    return NamesBelow(path, QStringLiteral("get_nets -filter {TYPE=~SIGNAL}"), 0x80010412, names);
}

QString EcoDesignQuery::ParentPath(const QString& path) const
{
    if (separator.isEmpty())
        return QString();
    const int at = path.lastIndexOf(separator);
    return at < 0 ? QString() : path.left(at);
}

QString EcoDesignQuery::ManyModulesScript(const QStringList& modules, bool cells)
{
    QString names;
    for (const QString& module : modules)
        names += module + QLatin1Char(' ');
    const QString query = cells ? QStringLiteral("get_cells -quiet -filter {IS_PRIMITIVE==false} [lindex $module_names $i]/*")
                                : QStringLiteral("get_nets -quiet -filter {TYPE=~SIGNAL} [lindex $module_names $i]/*");
    QString script;
    script += QStringLiteral("current_instance -quiet\n\n");
    script += QStringLiteral("set module_names { %1};\n\n").arg(names);
    script += QStringLiteral("if {[info exists res_list]} { unset res_list };\n\n");
    script += QStringLiteral("for {set i 0} {$i < [llength $module_names]} {incr i} {\n");
    script += QStringLiteral("    set res [list [%1]]\n").arg(query);
    script += QStringLiteral("    append res_list $res \" \"\n");
    script += QStringLiteral("}\n\n");
    script += QStringLiteral("return $res_list\n");
    return script;
}

ZarRes EcoDesignQuery::ManyModules(QMap<QString, QStringList>& map, bool cells)
{
    ZarRes res;
    QString names;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        names += it.key() + QLatin1Char(' ');
    QString reply;
    if (!vivado || vivado->SourceScriptText(ManyModulesScript(map.keys(), cells), &reply) != 0) {
        if (cells)
            res.AddEntry(0x80010413, QStringLiteral("Failed to cells pin for nets { %1}").arg(names), ZarRes::SevError);
        else
            res.AddEntry(0x80010412, QStringLiteral("Failed to get nets for nets { %1}").arg(names), ZarRes::SevError);
        return res;
    }
    reply.remove(QLatin1Char('{'));
    reply.remove(QLatin1Char('}'));
    const QStringList found = reply.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& name : found) {
        const QString parentPath = ParentPath(name);
        if (!parentPath.isEmpty())
            map[parentPath].append(name);
    }
    for (auto it = map.begin(); it != map.end(); ++it)
        SortNames(it.value());
    return res;
}

ZarRes EcoDesignQuery::ChildCellsOfMany(QMap<QString, QStringList>& map)
{
    return ManyModules(map, true);
}

ZarRes EcoDesignQuery::NetsOfMany(QMap<QString, QStringList>& map)
{
    return ManyModules(map, false);
}
