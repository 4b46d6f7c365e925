#include "CfgDBCoreInsertion.h"

#include "CfgDBCaptureUnit.h"

#include <QDomDocument>
#include <QDomElement>

CfgDBCoreInsertion::CfgDBCoreInsertion()
{
    connect(&captureUnits, &CfgDBCaptureUnits::RequestIpType, this, &CfgDBCoreInsertion::RequestIpType,
            Qt::DirectConnection);
}

CfgDBCoreInsertion::CfgDBCoreInsertion(const CfgDBCoreInsertion& other) : CfgDBCoreInsertion()
{
    *this = other;
    ecoFlow = other.ecoFlow;
}

void CfgDBCoreInsertion::RequestIpType(quint32* type)
{
    if (type)
        *type = ipType;
}

void CfgDBCoreInsertion::ResetFields()
{
    enable = true;
    ipType = 0;
    ecoId = 0;
    linkSettings.Clear();
    captureUnits.Clear();
    runInsertion.ResetToDefaults();
}

void CfgDBCoreInsertion::Clear()
{
    ResetFields();
}

CfgDBCoreInsertion& CfgDBCoreInsertion::operator=(const CfgDBCoreInsertion& other)
{
    if (&other == this)
        return *this;
    ResetFields();
    enable = other.enable;
    linkSettings = other.linkSettings;
    captureUnits = other.captureUnits;
    runInsertion = other.runInsertion;
    ipType = other.ipType;
    uuid = other.uuid;
    ecoId = other.ecoId;
    return *this;
}

bool CfgDBCoreInsertion::operator==(const CfgDBCoreInsertion& other) const
{
    return enable == other.enable && linkSettings == other.linkSettings && captureUnits == other.captureUnits &&
           runInsertion == other.runInsertion && ipType == other.ipType && uuid == other.uuid &&
           ecoId == other.ecoId;
}

bool CfgDBCoreInsertion::SameIpConfiguration(const CfgDBCoreInsertion& other) const
{
    return linkSettings.SameIpConfiguration(other.linkSettings) &&
           captureUnits.SameConfiguration(other.captureUnits) && ipType == other.ipType;
}

void CfgDBCoreInsertion::SetProbesDictionary(CfgDBProbesDictionary* dictionary)
{
    captureUnits.SetProbesDictionary(dictionary);
}

void CfgDBCoreInsertion::RebindGroupSignals(const CfgDBCoreInsertion& other)
{
    captureUnits.RebindGroupSignals(other.captureUnits);
}

void CfgDBCoreInsertion::WriteXml(QDomDocument& doc, QDomElement& parent) const
{
    QDomElement root = doc.createElement(QStringLiteral("CoreInsertion"));
    linkSettings.WriteXml(doc, root);
    captureUnits.WriteXml(doc, root);
    runInsertion.WriteXml(doc, root);
    ecoFlow.WriteXml(doc, root);
    root.setAttribute(QStringLiteral("IpType"), QString::number(qint64(ipType)));
    root.setAttribute(QStringLiteral("Uuid"), uuid.toString(QUuid::WithBraces));
    if (ecoId != 0)
        root.setAttribute(QStringLiteral("EcoId"), QString::number(ecoId));
    if (!enable)
        root.setAttribute(QStringLiteral("Enable"), QStringLiteral("false"));
    parent.appendChild(root);
}

int CfgDBCoreInsertion::ReadXml(const QDomElement& element, ZarRes* warnings)
{
    ipType = element.attribute(QStringLiteral("IpType"), QStringLiteral("0")).toUInt();
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (tag == QLatin1String("LinkSettings")) {
            const int result = linkSettings.ReadXml(e, warnings);
            if (result != 0)
                return result;
        } else if (tag == QLatin1String("CaptureUnits")) {
            captureUnits.ReadXml(e);
        } else if (tag == QLatin1String("RunInsertion")) {
            runInsertion.ReadXml(e);
        } else if (tag == QLatin1String("EcoFlow")) {
            ecoFlow.ReadXml(e);
        }
    }
    // The extended width IP has data-only probes in every unit.
    if (ipType == 1)
        for (int i = 0; i < captureUnits.Count(); ++i)
            captureUnits.CaptureUnitAt(i)->SetDataOnlyProbesEnable(true);
    if (element.hasAttribute(QStringLiteral("Uuid")))
        uuid = QUuid(element.attribute(QStringLiteral("Uuid")));
    ecoId = quint16(element.attribute(QStringLiteral("EcoId"), QStringLiteral("0")).toUInt());
    if (element.attribute(QStringLiteral("Enable")) == QLatin1String("false"))
        enable = false;
    return 0;
}
