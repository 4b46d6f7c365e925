#include "CfgDBCaptureUnits.h"

#include "CfgDBCaptureUnit.h"
#include "CfgDBDataGroup.h"
#include "CfgDBXml.h"

#include <QDomDocument>
#include <QDomElement>

#include <algorithm>

CfgDBCaptureUnits::CfgDBCaptureUnits(CfgDBLinkSettings* linkSettings, QObject* parent)
    : QObject(parent), linkSettings(linkSettings)
{
}

CfgDBCaptureUnits::~CfgDBCaptureUnits()
{
    qDeleteAll(units);
}

CfgDBCaptureUnits& CfgDBCaptureUnits::operator=(const CfgDBCaptureUnits& other)
{
    if (&other == this)
        return *this;
    DeleteUnits();
    // The cross-triggering settings are taken along: a copy taken back into
    // the project (probe remapping, archive restore) must not lose them.
    crossTriggeringEnabled = other.crossTriggeringEnabled;
    ipTopology = other.ipTopology;
    clock = other.clock;
    clockGating = other.clockGating;
    probesDictionary = other.probesDictionary;
    nextUnitNumber = other.nextUnitNumber;
    for (const CfgDBCaptureUnit* source : other.units) {
        auto* unit = new CfgDBCaptureUnit;
        ConnectRequestIpType(unit);
        *unit = *source;
        // The unit's copy takes the source's link settings; the units of a
        // list must use the list's own, which outlive them.
        unit->SetLinkSettings(linkSettings);
        AppendCaptureUnit(unit);
    }
    Q_EMIT UnitsReplaced();
    return *this;
}

bool CfgDBCaptureUnits::operator==(const CfgDBCaptureUnits& other) const
{
    if (units.size() != other.units.size() || crossTriggeringEnabled != other.crossTriggeringEnabled ||
        ipTopology != other.ipTopology || clock != other.clock || clockGating != other.clockGating)
        return false;
    for (int i = 0; i < units.size(); ++i)
        if (*units.at(i) != *other.units.at(i))
            return false;
    return true;
}

bool CfgDBCaptureUnits::SameConfiguration(const CfgDBCaptureUnits& other) const
{
    if (units.size() != other.units.size())
        return false;
    for (int i = 0; i < units.size(); ++i)
        if (!units.at(i)->SameConfiguration(*other.units.at(i)))
            return false;
    return true;
}

void CfgDBCaptureUnits::Clear()
{
    RemoveAllCaptureUnits();
    crossTriggeringEnabled = false;
    ipTopology = -1;
    clock = 0;
    clockGating = false;
}

void CfgDBCaptureUnits::DeleteUnits()
{
    qDeleteAll(units);
    units.clear();
}

void CfgDBCaptureUnits::SetProbesDictionary(CfgDBProbesDictionary* dictionary)
{
    probesDictionary = dictionary;
    for (CfgDBCaptureUnit* unit : units)
        unit->SetProbesDictionary(dictionary);
}

void CfgDBCaptureUnits::CaptureUnitIndex(const CfgDBCaptureUnit* cfgDBCaptureUnit, qint32& index)
{
    index = qint32(units.indexOf(const_cast<CfgDBCaptureUnit*>(cfgDBCaptureUnit)));
}

void CfgDBCaptureUnits::ConnectRequestIpType(CfgDBCaptureUnit* captureUnit)
{
    connect(captureUnit, &CfgDBCaptureUnit::RequestIpType, this, &CfgDBCaptureUnits::RequestIpType,
            Qt::ConnectionType(Qt::DirectConnection | Qt::UniqueConnection));
}

CfgDBCaptureUnit* CfgDBCaptureUnits::AddCaptureUnit(bool withFirstDataGroup)
{
    auto* unit = new CfgDBCaptureUnit;
    unit->SetLinkSettings(linkSettings);
    ConnectRequestIpType(unit);
    unit->SetProbesDictionary(probesDictionary);
    unit->FixNrOfPipes();
    if (unit->Number() == -1)
        unit->SetNumber(nextUnitNumber++);
    if (withFirstDataGroup)
        unit->AddDataGroup();
    AppendCaptureUnit(unit);
    return unit;
}

void CfgDBCaptureUnits::AppendCaptureUnit(CfgDBCaptureUnit* unit)
{
    if (!unit || units.contains(unit))
        return;
    ConnectRequestIpType(unit);
    units.append(unit);
    connect(unit, &CfgDBCaptureUnit::CaptureUnitIndex, this, &CfgDBCaptureUnits::CaptureUnitIndex,
            Qt::ConnectionType(Qt::AutoConnection | Qt::UniqueConnection));
}

void CfgDBCaptureUnits::RemoveCaptureUnit(CfgDBCaptureUnit* unit)
{
    if (!units.removeOne(unit))
        return;
    delete unit;
    if (units.isEmpty())
        nextUnitNumber = 1;
}

void CfgDBCaptureUnits::RemoveAllCaptureUnits()
{
    while (!units.isEmpty())
        RemoveCaptureUnit(units.last());
}

CfgDBCaptureUnit* CfgDBCaptureUnits::CaptureUnitAt(int index) const
{
    return index >= 0 && index < units.size() ? units.at(index) : nullptr;
}

CfgDBCaptureUnit* CfgDBCaptureUnits::CaptureUnitById(qint32 number) const
{
    for (CfgDBCaptureUnit* unit : units)
        if (unit->Number() == number)
            return unit;
    return nullptr;
}

int CfgDBCaptureUnits::IndexOfCaptureUnit(const QString& displayName) const
{
    for (int i = 0; i < units.size(); ++i)
        if (units.at(i)->DisplayName() == displayName)
            return i;
    return -1;
}

void CfgDBCaptureUnits::CollectProbeIds(QList<qint32>& ids) const
{
    ids.clear();
    for (const CfgDBCaptureUnit* unit : units)
        for (int i = 0; i < unit->NrOfDataGroups(); ++i)
            unit->DataGroupAt(i)->CollectProbeIds(ids);
}

int CfgDBCaptureUnits::RebindGroupSignals(const CfgDBCaptureUnits& other)
{
    const int count = std::min(units.size(), other.units.size());
    for (int i = 0; i < count; ++i)
        units.at(i)->RebindGroupSignals(*other.units.at(i));
    return count;
}

int CfgDBCaptureUnits::SetIpTopology(const QString& text)
{
    if (text == QLatin1String("single_ip"))
        ipTopology = 0;
    else if (text == QLatin1String("multiple_ips"))
        ipTopology = 1;
    else
        return -1;
    return 0;
}

QString CfgDBCaptureUnits::IpTopologyText() const
{
    switch (ipTopology) {
    case 0:
        return QStringLiteral("single_ip");
    case 1:
        return QStringLiteral("multiple_ips");
    default:
        return QString();
    }
}

QString CfgDBCaptureUnits::CrossTrigTimeRefSourceText(int source)
{
    switch (source) {
    case 0:
        return QStringLiteral("CU_CLK");
    case 1:
        return QStringLiteral("GT_REFCLK");
    case 2:
        return QStringLiteral("GT_TXUSRCLK");
    default:
        return QString();
    }
}

void CfgDBCaptureUnits::WriteXml(QDomDocument& doc, QDomElement& parent) const
{
    QDomElement root = doc.createElement(QStringLiteral("CaptureUnits"));
    QDomElement cross = doc.createElement(QStringLiteral("CrossTriggering"));
    cross.setAttribute(QStringLiteral("Enabled"), CfgDBFlagText(crossTriggeringEnabled));
    cross.setAttribute(QStringLiteral("IpTopology"), QString::number(quint32(ipTopology)));
    cross.setAttribute(QStringLiteral("Clock"), QString::number(clock));
    cross.setAttribute(QStringLiteral("ClockGating"), CfgDBFlagText(clockGating));
    root.appendChild(cross);
    for (const CfgDBCaptureUnit* unit : units)
        unit->WriteXml(doc, root);
    parent.appendChild(root);
}

void CfgDBCaptureUnits::ReadXml(const QDomElement& element)
{
    DeleteUnits();  // the numbering goes on from where it was
    int read = 0;
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (tag == QLatin1String("CrossTriggering")) {
            crossTriggeringEnabled = CfgDBFlagAttr(e, QStringLiteral("Enabled"));
            clock = quint64(e.attribute(QStringLiteral("Clock")).toLongLong());
            clockGating = CfgDBFlagAttr(e, QStringLiteral("ClockGating"));
            if (e.hasAttribute(QStringLiteral("IpTopology")))
                ipTopology = int(e.attribute(QStringLiteral("IpTopology")).toUInt());
            // Older files hold the counter clock in MHz.
            if (clock < 1000)
                clock *= 1000000;
        } else if (tag == QLatin1String("CaptureUnit") && read < MaxCaptureUnits) {
            AddCaptureUnit(false)->ReadXml(e);
            ++read;
        }
    }
}
