#include "FpgaFamily.h"

#include "Fpga.h"

#include <algorithm>

namespace {

QMap<QString, QString>& NameTable()
{
    static QMap<QString, QString> table;
    return table;
}

// The device families of Vivado by key, with the names users know them by.
void FillNameTable()
{
    static const char* const rows[][2] = {
        {"artix7", "Artix-7"},
        {"artix7l", "Artix-7 - Low Voltage"},
        {"aartix7", "Artix-7 - Automotive"},
        {"qartix7", "Artix-7 - Defense-grade"},
        {"artixuplus", "Artix UltraScale+"},
        {"aartixuplus", "Artix UltraScale+ - Automotive"},
        {"kintex7", "Kintex-7"},
        {"kintex7l", "Kintex-7 - Low Voltage"},
        {"qkintex7", "Kintex-7 - Defense-grade"},
        {"qkintex7l", "Kintex-7 - Defense-grade Low Voltage"},
        {"akintex7", "Kintex-7 - Automotive"},
        {"kintexu", "Kintex UltraScale"},
        {"kintexues2", "Kintex UltraScale ES2"},
        {"qkintexu", "Kintex UltraScale - Defense-grade"},
        {"qrkintexu", "Kintex UltraScale - Space-grade"},
        {"kintexuplus", "Kintex UltraScale+"},
        {"qkintexuplus", "Kintex UltraScale+ - Defense-grade"},
        {"spartan7", "Spartan-7"},
        {"aspartan7", "Spartan-7 - Automotive"},
        {"virtex7", "Virtex-7"},
        {"qvirtex7", "Virtex-7 - Defense-grade"},
        {"virtexu", "Virtex UltraScale"},
        {"virtexues1", "Virtex UltraScale ES1"},
        {"versalpremium", "Versal Premium"},
        {"aversalaiedge", "Versal AI Edge - Automotive"},
        {"qversalaicore", "Versal AI Core - Defense-grade"},
        {"qversalpremium", "Versal Premium - Defense-grade"},
        {"virtexues2", "Virtex UltraScale ES2"},
        {"virtexuplus", "Virtex UltraScale+"},
        {"virtexupluses1", "Virtex UltraScale+ ES1"},
        {"virtexupluses2", "Virtex UltraScale+ ES2"},
        {"virtexuplusHBMes1", "Virtex UltraScale+ HBM ES1"},
        {"virtexuplusHBM", "Virtex UltraScale+ HBM"},
        {"virtexuplus58g", "Virtex UltraScale+ 58G"},
        {"virtexuplus58ges1", "Virtex UltraScale+ 58G ES1"},
        {"qvirtexuplus", "Virtex UltraScale+ - Defense-grade"},
        {"qvirtexuplusHBM", "Virtex UltraScale+ HBM - Defense-grade"},
        {"zynq", "Zynq-7000"},
        {"azynq", "Zynq-7000 - Automotive"},
        {"qzynq", "Zynq-7000 - Defense-grade"},
        {"zynquplus", "Zynq UltraScale+"},
        {"azynquplus", "Zynq UltraScale+ - Automotive"},
        {"zynqupluses2", "Zynq UltraScale+ ES2"},
        {"zynquplusRFSOC", "Zynq UltraScale+ RFSoC"},
        {"zynquplusRFSOCes1", "Zynq UltraScale+ RFSoC ES1"},
        {"qzynquplus", "Zynq UltraScale+ - Defense-grade"},
        {"qzynquplusRFSOC", "Zynq UltraScale+ RFSoC - Defense-grade"},
        {"versalaicore", "Versal AI Core"},
        {"versalaiedge", "Versal AI Edge"},
        {"versalhbm", "Versal HBM"},
        {"versalprime", "Versal Prime"},
        {"qrversalaicore", "Versal AI Core - Space-grade"},
        {"qversalprime", "Versal Prime - Defense-grade"},
    };
    QMap<QString, QString>& table = NameTable();
    for (const auto& row : rows) {
        const QString key = QLatin1String(row[0]);
        if (!table.contains(key))
            table.insert(key, QLatin1String(row[1]));
    }
}

}  // namespace

const QMap<QString, QString>& FamilyNameTable()
{
    return NameTable();
}

QString TranslateFamilyName(const QString& text)
{
    return NameTable().value(text, text);
}

FpgaList::FpgaList(QObject* parent) : QObject(parent) {}

FpgaList::~FpgaList()
{
    qDeleteAll(parts);
}

FpgaFamily::FpgaFamily(QObject* parent) : FpgaList(parent)
{
    FillNameTable();
}

void FpgaFamily::SetName(const QString& text)
{
    name = TranslateFamilyName(text);
}

void FpgaFamily::AddPart(Fpga* part)
{
    connect(part, &Fpga::UsingPart, this, &FpgaList::UsingPart);
    parts.append(part);
}

Fpga* FpgaFamily::FindPart(const QString& name, bool prefix) const
{
    for (Fpga* part : parts) {
        const QString candidate = prefix ? part->Part().left(name.size()) : part->Part();
        if (candidate.compare(name, Qt::CaseInsensitive) == 0)
            return part;
    }
    return nullptr;
}

QList<Fpga*> FpgaFamily::FilteredParts(const QString& package, const QString& speedGrade) const
{
    QList<Fpga*> list;
    for (Fpga* part : parts)
        if ((package.isEmpty() || part->Package() == package) &&
            (speedGrade.isEmpty() || part->SpeedGrade() == speedGrade))
            list.append(part);
    return list;
}

QStringList FpgaFamily::Packages() const
{
    QStringList list;
    for (const Fpga* part : parts)
        if (!list.contains(part->Package()))
            list.append(part->Package());
    std::sort(list.begin(), list.end());
    return list;
}

QStringList FpgaFamily::SpeedGrades(const QString& package) const
{
    QStringList list;
    for (const Fpga* part : parts)
        if (part->Package() == package && !list.contains(part->SpeedGrade()))
            list.append(part->SpeedGrade());
    std::sort(list.begin(), list.end());
    return list;
}

QStringList FpgaFamily::PartNames(const QString& package, const QString& speedGrade) const
{
    QStringList list;
    for (const Fpga* part : FilteredParts(package, speedGrade))
        list.append(part->Part());
    std::sort(list.begin(), list.end());
    return list;
}

QString FpgaFamily::PartName(const QString& device, const QString& package, const QString& speedGrade) const
{
    for (const Fpga* part : parts)
        if (part->Device() == device && part->Package() == package && part->SpeedGrade() == speedGrade)
            return part->Part();
    return QString();
}

FpgaFamilyList::FpgaFamilyList(QObject* parent) : QObject(parent) {}

FpgaFamilyList::~FpgaFamilyList()
{
    qDeleteAll(families);
}

FpgaFamily* FpgaFamilyList::FindFamily(const QString& name) const
{
    const QString wanted = TranslateFamilyName(name);
    for (FpgaFamily* family : families)
        if (family->Name() == wanted)
            return family;
    return nullptr;
}

FpgaFamily* FpgaFamilyList::FindFamilyOfPart(const QString& text) const
{
    for (FpgaFamily* family : families)
        if (family->FindPart(text, true))
            return family;
    return nullptr;
}

void FpgaFamilyList::AddFamily(FpgaFamily* family)
{
    connect(family, &FpgaList::UsingPart, this, &FpgaFamilyList::UsingPart);
    families.append(family);
    std::stable_sort(families.begin(), families.end(),
                     [](const FpgaFamily* a, const FpgaFamily* b) { return a->Name() < b->Name(); });
}
