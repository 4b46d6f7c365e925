#include "Fpga.h"

#include <algorithm>

Fpga::Fpga(QObject* parent) : QObject(parent) {}

Fpga::~Fpga()
{
    qDeleteAll(pins);
}

void Fpga::LoadPins()
{
    // A part whose pin file is missing stays empty and asks again next time.
    if (pins.isEmpty())
        Q_EMIT UsingPart(part);
}

const QList<FpgaPin*>& Fpga::Pins()
{
    LoadPins();
    return pins;
}

QList<FpgaPin*> Fpga::IoPins()
{
    LoadPins();
    QList<FpgaPin*> io;
    for (FpgaPin* pin : qAsConst(pins))
        if (!dynamic_cast<FpgaPinMgt*>(pin))
            io.append(pin);
    return io;
}

const QList<QList<FpgaPinMgt*>>& Fpga::MgtBankGroups()
{
    LoadPins();
    return mgtGroups;
}

const QList<FpgaPinMgt*>* Fpga::BankPins(const QString& bank)
{
    LoadPins();
    for (const QList<FpgaPinMgt*>& group : qAsConst(mgtGroups))
        if (group.first()->Bank() == bank)
            return &group;
    return nullptr;
}

QList<FpgaPinMgt*> Fpga::BankMgtPins(const QString& bank)
{
    LoadPins();
    QList<FpgaPinMgt*> list;
    for (FpgaPin* pin : qAsConst(pins)) {
        auto* mgt = dynamic_cast<FpgaPinMgt*>(pin);
        if (mgt && mgt->Bank() == bank)
            list.append(mgt);
    }
    std::stable_sort(list.begin(), list.end(), [](const FpgaPinMgt* a, const FpgaPinMgt* b) {
        return a->MgtPinIndex() < b->MgtPinIndex();
    });
    return list;
}

QStringList Fpga::BankNames()
{
    LoadPins();
    QStringList names;
    for (const QList<FpgaPinMgt*>& group : qAsConst(mgtGroups))
        names.append(group.first()->Bank());
    std::sort(names.begin(), names.end());
    return names;
}

QString Fpga::BankIoType(const QString& bank)
{
    LoadPins();
    for (const FpgaPin* pin : qAsConst(pins))
        if (pin->Bank() == bank)
            return pin->IoType();
    return QString();
}

QStringList Fpga::BankIoTypes(const QStringList& banks)
{
    QStringList types;
    for (const QString& bank : banks) {
        const QString type = BankIoType(bank);
        if (!type.isEmpty())
            types.append(type);
    }
    return types;
}

FpgaPin* Fpga::PinByLocation(const QString& location) const
{
    for (FpgaPin* pin : pins)
        if (pin->Location() == location)
            return pin;
    return nullptr;
}

QString Fpga::TransceiverTypeOfPin(const QString& location) const
{
    const FpgaPin* pin = PinByLocation(location);
    return pin ? MgtTypeOfPinName(pin->Name()) : QString();
}

QString Fpga::SlrOfBank(const QString& bank) const
{
    for (const FpgaPin* pin : pins)
        if (pin->Bank() == bank)
            return pin->SLR();
    return QString();
}

QStringList Fpga::SlrsOfBanks(const QStringList& banks) const
{
    QStringList slrs;
    for (const QString& bank : banks) {
        const QString slr = SlrOfBank(bank);
        if (!slr.isEmpty())
            slrs.append(slr);
    }
    return slrs;
}

void Fpga::AddPin(FpgaPin* pin)
{
    pins.append(pin);
    auto* mgt = dynamic_cast<FpgaPinMgt*>(pin);
    if (!mgt)
        return;
    for (QList<FpgaPinMgt*>& group : mgtGroups) {
        if (group.first()->Bank() == mgt->Bank()) {
            group.append(mgt);
            return;
        }
    }
    mgtGroups.append(QList<FpgaPinMgt*>{mgt});
}
