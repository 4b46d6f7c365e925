// Small helpers shared by the readers and writers of the project file
// sections: flags are written "0" or "1", and read as "not zero" (absent or
// not a number reads as false).
#pragma once

#include <QDomElement>
#include <QString>

inline QString CfgDBFlagText(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

inline bool CfgDBFlagAttr(const QDomElement& e, const QString& name)
{
    return e.attribute(name).toInt() != 0;
}
