#include "NetlistExplorer.h"

#include "NetEntry.h"
#include "VivadoIntf.h"

#include "common/ZarHelpers.h"
#include "common/ZarLog.h"
#include "common/ZarTclWord.h"

#include <algorithm>

namespace {

const QString NonPrimitiveCells = QStringLiteral("get_cells -filter {IS_PRIMITIVE==false}");

QStringList SplitAtBlanks(const QString& reply)
{
    return reply.split(QLatin1Char(' '), Qt::KeepEmptyParts);
}

// "base[high..low]", or "base[index]" for one bit.
QString GroupName(const QString& base, int high, int low)
{
    if (high == low)
        return QStringLiteral("%1[%2]").arg(base).arg(high);
    return QStringLiteral("%1[%2..%3]").arg(base).arg(high).arg(low);
}

// A bus bit: the name ends with "[digits]".
bool SplitBusBit(const QString& name, QString* base, int* index)
{
    const int open = name.lastIndexOf(QLatin1Char('['));
    if (open < 0 || open == name.size() - 2)
        return false;
    return ParseBitName(name, base, index);
}

}  // namespace

NetlistExplorer::NetlistExplorer(VivadoIntf* intf, QObject* parent) : QObject(parent), intf(intf)
{
    RegisterNetEntryMetaTypes();
    if (intf)
        connect(intf, &VivadoIntf::Log, this, &NetlistExplorer::Log);
}

NetlistExplorer::~NetlistExplorer()
{
    ClearResults();
}

void NetlistExplorer::ClearResults()
{
    qDeleteAll(results);
    results.clear();
}

int NetlistExplorer::TopDesign(QString* top)
{
    top->clear();
    QString answer;
    if (intf->GetHierarchySeparator(&answer) == 0)
        separator = answer;
    QString designs;
    int result = intf->SendCmd(QStringLiteral("get_designs"), &designs, 0);
    if (result != 0 || designs.isEmpty())
        return result;
    const QString first = designs.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0);
    QString reply;
    result = intf->SendCmd(QStringLiteral("get_property TOP [get_designs %1]").arg(ZarTclWord(first)), &reply, 0);
    if (result == 0)
        *top = reply;
    return result;
}

QString NetlistExplorer::HierarchySeparator()
{
    if (separator.isEmpty()) {
        QString answer;
        if (intf->GetHierarchySeparator(&answer) == 0)
            separator = answer;
    }
    return separator;
}

int NetlistExplorer::ModuleHierarchy(const QList<Cell*>& cells, QStringList* childCells)
{
    QString names;
    for (const Cell* cell : cells)
        names += ZarTclWord(cell->FullName()) + QLatin1Char(' ');
    const QString script =
        QStringLiteral("current_instance\n") + QStringLiteral("set module_names { ") + names + QStringLiteral("}; ") +
        QStringLiteral("if {[info exists res_list]} { unset res_list }; ") +
        QStringLiteral("for {set i 0} {$i < [llength $module_names]} {incr i} { ") +
        QStringLiteral("   set res [list [get_cells -quiet -filter {IS_PRIMITIVE==false} [lindex $module_names $i]/*]]; ") +
        QStringLiteral("   append res_list \"$res \" ") + QStringLiteral("}; ") + QStringLiteral("return $res_list");
    QString reply;
    const int result = intf->SourceScriptText(script, &reply);
    reply.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
    *childCells = SplitAtBlanks(reply.simplified());
    return result;
}

int NetlistExplorer::ChildCells(const QString& instancePath, QStringList* childCells)
{
    // Back to the top, so that the path is taken from there.
    QString reply;
    const int reset = intf->SendCmd(QStringLiteral("current_instance"), &reply, 0);

    QString path = instancePath;
    const QString sep = HierarchySeparator();
    if (!sep.isEmpty()) {
        while (path.startsWith(sep))
            path.remove(0, sep.size());
    }
    while (!path.isEmpty()) {
        if (path.endsWith(QLatin1Char('*')))
            path.chop(1);
        else if (!sep.isEmpty() && path.endsWith(sep))
            path.chop(sep.size());
        else
            break;
    }
    const QString pattern = path.isEmpty() ? QStringLiteral("*") : ZarTclWord(path + QStringLiteral("/*"));

    reply.clear();
    const int result = intf->SendCmd(NonPrimitiveCells + QLatin1Char(' ') + pattern, &reply, 0);
    *childCells = SplitAtBlanks(reply);
    return reset != 0 ? reset : result;
}

int NetlistExplorer::ChildCellsOfEntry(const Cell* cell, QStringList* childCells)
{
    QString reply;
    const int reset = intf->SendCmd(QStringLiteral("current_instance"), &reply, 0);
    QString cmd = NonPrimitiveCells;
    if (cell && cell->parent)
        cmd += QLatin1Char(' ') + ZarTclWord(cell->FullName() + QStringLiteral("/*"));
    reply.clear();
    const int result = intf->SendCmd(cmd, &reply, 0);
    *childCells = SplitAtBlanks(reply);
    return reset != 0 ? reset : result;
}

QString NetlistExplorer::NetQuery(const QString& type, bool markDebugOnly, bool flipFlopsOnly,
                                  const NetSearchFilter& filter)
{
    const bool nameCondition = filter.nameFilterEnabled && !filter.namePattern.isEmpty();
    QString regexpOption;
    if (nameCondition) {
        if (filter.matchType == NetSearchFilter::RegExp)
            regexpOption = QStringLiteral(" -regexp ");
        else if (filter.matchType == NetSearchFilter::RegExpNoCase)
            regexpOption = QStringLiteral(" -regexp -nocase");
    }
    // With -regexp the type is matched as a regular expression too.
    QString typeText = type;
    if (!regexpOption.isEmpty() && type == QLatin1String("*CLOCK*"))
        typeText = QStringLiteral(".*CLOCK.*");

    const QString condition = QStringLiteral("TYPE=~") + typeText +
                              (markDebugOnly ? QStringLiteral(" && MARK_DEBUG==true") : QString()) +
                              (nameCondition ? QStringLiteral(" && NAME=~\"") + filter.namePattern +
                                                   QLatin1Char('"')
                                             : QString());
    const QString hierarchical = filter.hierarchical ? QStringLiteral(" -hierarchical") : QString();
    const QString trailing = QLatin1Char(' ') + filter.pattern;

    if (flipFlopsOnly) {
        return QStringLiteral("get_nets -of_objects [get_pins -of_objects [get_cells -filter "
                              "{PRIMITIVE_GROUP==FLOP_LATCH || PRIMITIVE_GROUP==REGISTER}") +
               hierarchical + QStringLiteral("] -filter {NAME=~*/Q}] -filter {") + condition +
               QLatin1Char('}') + regexpOption + trailing;
    }
    return QStringLiteral("get_nets -filter {") + condition + QLatin1Char('}') + regexpOption + hierarchical +
           trailing;
}

QStringList NetlistExplorer::GroupNetNames(const QString& reply)
{
    QString text = reply;
    text.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
    const QStringList names = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);

    QStringList grouped;
    QStringList bits;
    for (const QString& name : names) {
        if (SplitBusBit(name, nullptr, nullptr))
            bits << name;
        else
            grouped << name;
    }
    std::sort(bits.begin(), bits.end(), NaturalLess);

    // Walks the sorted bits; a bit extends the current group when it shares
    // the base and lies next to either end of the group's range.
    QString base;
    bool open = false;
    int high = 0;
    int low = 0;
    for (const QString& bit : qAsConst(bits)) {
        QString bitBase;
        int index = 0;
        SplitBusBit(bit, &bitBase, &index);
        if (!open) {
            base = bitBase;
            high = low = index;
            open = true;
        } else if (bitBase == base && qint64(index) == qint64(high) + 1) {
            if (qint64(index) == qint64(low) - 1)
                low = index;
            high = index;
        } else if (bitBase == base && qint64(index) == qint64(low) - 1) {
            low = index;
        } else {
            grouped << GroupName(base, high, low);
            base = bitBase;
            high = low = index;
        }
    }
    if (open)
        grouped << GroupName(base, high, low);

    std::sort(grouped.begin(), grouped.end(), NaturalLess);
    return grouped;
}

int NetlistExplorer::Search(const QString& instancePath, const QString& type, bool markDebugOnly, bool flipFlopsOnly,
                            const NetSearchFilter* filter, QList<Net*>** result, QString* error)
{
    if (error)
        error->clear();
    ClearResults();
    if (result)
        *result = &results;

    const NetSearchFilter noFilter;
    const QString query = NetQuery(type, markDebugOnly, flipFlopsOnly, filter ? *filter : noFilter);
    QString script = QStringLiteral("current_instance\n");
    if (!instancePath.isEmpty()) {
        const QString cell = ZarTclWord(instancePath);
        // -quiet: a missing cell must reply "-1", not a warning before it.
        script += QStringLiteral("set cells [get_cells -quiet %1]\n").arg(cell) +
                  QStringLiteral("if {$cells eq \"\"} { return -1 }\n") +
                  QStringLiteral("select_objects [get_cells -quiet %1]\n").arg(cell) +
                  QStringLiteral("if {[get_selected_objects] eq \"\"} { return -2 }\n") +
                  QStringLiteral("current_instance [lindex [get_selected_objects] 0]\n");
    }
    script += QStringLiteral("\nset nets [") + query + QStringLiteral("]\nreturn $nets\n\n");

    QString reply;
    int code = intf->SourceScriptText(script, &reply);
    QString errorText;
    if (reply == QLatin1String("-1")) {
        errorText = QStringLiteral("Failed to find cell %1.").arg(instancePath);
        code = -1;
    } else if (reply == QLatin1String("-2")) {
        errorText = QStringLiteral("Failed to browse the netlist.\nIs the synthesized design view currently open in "
                                   "%1?")
                        .arg(QStringLiteral("Vivado"));
        code = -2;
    } else {
        const QStringList names = GroupNetNames(reply);
        Q_EMIT Status(QStringLiteral("Sorting signals..."));
        for (const QString& name : names) {
            Net* net = new Net(nullptr);
            net->name = name;
            results.append(net);
        }
    }

    if (!errorText.isEmpty()) {
        if (error)
            *error = errorText;
        else
            Q_EMIT Log(errorText, ZarLog::Error, true);
    }
    return code;
}

int NetlistExplorer::FindNets(const QString& instancePath, bool markDebugOnly, bool flipFlopsOnly,
                              const NetSearchFilter* filter, QList<Net*>** result, QString* error)
{
    Q_EMIT Status(QStringLiteral("Finding nets..."));
    return Search(instancePath, QStringLiteral("SIGNAL"), markDebugOnly, flipFlopsOnly, filter, result, error);
}

int NetlistExplorer::FindClocks(const QString& instancePath, bool markDebugOnly, bool flipFlopsOnly,
                                const NetSearchFilter* filter, QList<Net*>** result, QString* error)
{
    Q_EMIT Status(QStringLiteral("Finding clocks..."));
    return Search(instancePath, QStringLiteral("*CLOCK*"), markDebugOnly, flipFlopsOnly, filter, result, error);
}

int NetlistExplorer::FindNets(const Cell* cell, bool markDebugOnly, bool flipFlopsOnly, const NetSearchFilter* filter,
                              QList<Net*>** result)
{
    return FindNets(cell ? cell->FullName() : QString(), markDebugOnly, flipFlopsOnly, filter, result, nullptr);
}

int NetlistExplorer::FindClocks(const Cell* cell, bool markDebugOnly, bool flipFlopsOnly,
                                const NetSearchFilter* filter, QList<Net*>** result)
{
    return FindClocks(cell ? cell->FullName() : QString(), markDebugOnly, flipFlopsOnly, filter, result, nullptr);
}
