// One part of the device database with its package pins. The pins are read
// from the part's own pin file the first time a caller needs them: the part
// asks for them with UsingPart, which reaches FpgaDb::UsingPartSlot through
// direct connections, so they are loaded when the asking call goes on.
#pragma once

#include "FpgaPin.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class Fpga : public QObject
{
    Q_OBJECT
public:
    explicit Fpga(QObject* parent = nullptr);
    ~Fpga() override;

    const QString& Part() const { return part; }
    const QString& Device() const { return device; }
    const QString& Package() const { return package; }
    const QString& SpeedGrade() const { return speedGrade; }
    const QString& TileType() const { return tileType; }
    void SetPart(const QString& text) { part = text; }
    void SetDevice(const QString& text) { device = text; }
    void SetPackage(const QString& text) { package = text; }
    void SetSpeedGrade(const QString& text) { speedGrade = text; }
    void SetTileType(const QString& text) { tileType = text; }

    // Loaded on demand.
    const QList<FpgaPin*>& Pins();
    QList<FpgaPin*> IoPins();
    const QList<QList<FpgaPinMgt*>>& MgtBankGroups();
    const QList<FpgaPinMgt*>* BankPins(const QString& bank);
    QList<FpgaPinMgt*> BankMgtPins(const QString& bank);
    QStringList BankNames();
    // The IoType of the first pin in the bank ("HP", or a transceiver
    // bank's type such as "GTH"); empty when the part has no pin there.
    QString BankIoType(const QString& bank);
    // The IoTypes of the banks, in their order. A bank without one is left
    // out, so the positions of later banks shift.
    QStringList BankIoTypes(const QStringList& banks);

    // These search only what is loaded already.
    FpgaPin* PinByLocation(const QString& location) const;
    QString TransceiverTypeOfPin(const QString& location) const;
    QString SlrOfBank(const QString& bank) const;
    QStringList SlrsOfBanks(const QStringList& banks) const;

    // Takes ownership; a transceiver pin also joins the group of its bank.
    void AddPin(FpgaPin* pin);
    bool HasPins() const { return !pins.isEmpty(); }

Q_SIGNALS:
    void UsingPart(const QString& part);

private:
    void LoadPins();

    QString part;
    QString device;
    QString package;
    QString speedGrade;
    QString tileType;
    QList<FpgaPin*> pins;
    QList<QList<FpgaPinMgt*>> mgtGroups;  // per bank, in order of first appearance
};
