// The client's callback server for a unit that cannot stream its messages:
// the unit calls Interrupt for every message. Calls that do not carry this
// server's token are refused, so only the unit it was given to can deliver.
#pragma once

#include "DcGrpcServiceBase.h"
#include "DcUnitMessage.h"

#include <memory>

class DcPortRegistry;

class DcInterruptServer : public DcGrpcServiceBase
{
    Q_OBJECT
public:
    explicit DcInterruptServer(QObject* parent = nullptr);
    ~DcInterruptServer() override;

    // Binds bindAddress at a port that the registry hands out.
    ZarRes Start(const QString& bindAddress, DcPortRegistry& registry, const QString& token);
    void Stop();
    quint16 Port() const;
    bool IsRunning() const;

Q_SIGNALS:
    void UnitMessage(DcUnitMessage message);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
