#include "CfgDBSystem.h"

#include <QDomDocument>
#include <QDomElement>

void CfgDBSystem::WriteXml(QDomDocument& doc, QDomElement& parent) const
{
    parent.appendChild(doc.createElement(QStringLiteral("System")));
}

void CfgDBSystem::ReadXml(const QDomElement& element)
{
    Q_UNUSED(element)
}
