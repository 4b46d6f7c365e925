#include "FpgaPin.h"

FpgaPin::~FpgaPin() = default;

FpgaPin* FpgaPin::Clone() const
{
    return new FpgaPin(*this);
}

FpgaPin* FpgaPinDiff::Clone() const
{
    return new FpgaPinDiff(*this);
}

FpgaPin* FpgaPinMgt::Clone() const
{
    return new FpgaPinMgt(*this);
}

FpgaPinMgt* FindMgtPin(const QList<FpgaPinMgt*>& pins, qint32 type, qint32 index, qint32 polarity)
{
    for (FpgaPinMgt* pin : pins)
        if (pin->MgtPinType() == type && pin->MgtPinIndex() == index && pin->Polarity() == polarity)
            return pin;
    return nullptr;
}

QString MgtTypeOfPinName(const QString& name)
{
    if (name.isEmpty())
        return QString();
    const int mgt = name.indexOf(QLatin1String("MGT"));
    if (mgt >= 0)
        return name.mid(mgt + 1, 3);
    const int underscore = name.indexOf(QLatin1Char('_'));
    return underscore < 0 ? name : name.left(underscore);
}

bool KeepsGtmPins(const QString& part)
{
    static const char* const prefixes[] = {"xcv", "xqvc", "xqrvc", "xave", "xqvp", "xqvm"};
    for (const char* prefix : prefixes)
        if (part.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}
