// Delivery of a unit's messages to one connected user: the unit's message
// stream, read by a thread of its own, or, when the unit does not offer the
// stream, the client's callback server. Messages arrive as UnitMessage
// signals; a stream that ends while it should run is reported once as
// StreamFailure, with the text of its result entries.
#pragma once

#include "DcPortRegistry.h"
#include "DcUnitMessage.h"

#include "common/ZarLog.h"
#include "common/ZarRes.h"

#include <memory>

class DcGrpcClient;

class DcMessageStream : public LoggingQObject
{
    Q_OBJECT
public:
    // The client must be connected (user logged in) and outlive the stream.
    explicit DcMessageStream(DcGrpcClient* client, QObject* parent = nullptr);
    ~DcMessageStream() override;

    ZarRes Start();
    void Stop();
    bool IsRunning() const;
    bool UsesInterrupts() const;
    quint16 InterruptPort() const;

    // Where the callback server listens, and the ports it may take.
    QString interruptBindAddress = QStringLiteral("0.0.0.0");
    QString portRegistryFile = DcPortRegistry::DefaultFilePath();
    quint16 firstInterruptPort = DcPortRegistry::DefaultFirstPort;
    int interruptPortCount = DcPortRegistry::DefaultCount;
    // How long the unit may take to confirm the stream.
    int startTimeoutMs = 5000;

Q_SIGNALS:
    void UnitMessage(DcUnitMessage message);
    void StreamFailure(QString text);

private:
    ZarRes StartInterrupts();

    struct Impl;
    std::unique_ptr<Impl> d;
};
