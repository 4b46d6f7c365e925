#include "CfgDBEcoFlow.h"

#include "CfgDBXml.h"

#include <QDomDocument>
#include <QDomElement>

void CfgDBEcoFlow::WriteXml(QDomDocument& doc, QDomElement& parent) const
{
    QDomElement root = doc.createElement(QStringLiteral("EcoFlow"));
    QDomElement bitstream = doc.createElement(QStringLiteral("Bitstream"));
    bitstream.setAttribute(QStringLiteral("Enable"), CfgDBFlagText(bitstreamEnable));
    bitstream.setAttribute(QStringLiteral("FileName"), bitstreamFileName);
    root.appendChild(bitstream);
    QDomElement checkpoint = doc.createElement(QStringLiteral("DesignCheckpoint"));
    checkpoint.setAttribute(QStringLiteral("Enable"), CfgDBFlagText(designCheckpointEnable));
    root.appendChild(checkpoint);
    parent.appendChild(root);
}

void CfgDBEcoFlow::ReadXml(const QDomElement& element)
{
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == QLatin1String("Bitstream")) {
            const QString enable = QStringLiteral("Enable");
            bitstreamEnable = e.hasAttribute(enable) ? CfgDBFlagAttr(e, enable) : true;
            bitstreamFileName = e.attribute(QStringLiteral("FileName"));
        } else if (e.tagName() == QLatin1String("DesignCheckpoint")) {
            designCheckpointEnable = CfgDBFlagAttr(e, QStringLiteral("Enable"));
        }
    }
}
