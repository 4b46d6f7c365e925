// Shared by the .cpp files of the unit transport (and the stand-in unit):
// channel and server settings, status mapping and record conversions. It
// pulls in the generated gRPC headers, so no public header includes it.
#pragma once

#include "DcGrpcClient.h"

#include "DmtGrpc.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class DcCfgSession;
class DcCfgUser;
struct DcUnitMessage;

namespace DcGrpc {

// Largest message either side accepts: a few requests' worth of data.
constexpr int MaxMessageBytes = 64 * 1024 * 1024;
// How long one connection attempt may take to finish its handshake.
constexpr int ConnectAttemptMs = 20000;

// An insecure channel with the message limits and keep-alive of the suite.
std::shared_ptr<grpc::Channel> CreateChannel(const QString& target);
// Message limits and keep-alive acceptance of the suite's servers; a port
// that another process holds makes the build fail instead of sharing it.
void ConfigureServer(grpc::ServerBuilder& builder);

inline void SetDeadline(grpc::ClientContext& ctx, int ms)
{
    ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::milliseconds(ms));
}

// "address:port" with IPv6 addresses in brackets.
QString TargetText(const QString& host, quint32 port);

DcGrpcClient::CallStatus ToCallStatus(const grpc::Status& status);
// Adds 0x90010001 naming the call and the transport's reason.
void AddStatusError(ZarRes& res, const grpc::Status& status, const char* call);

inline std::string Std(const QString& text)
{
    return text.toStdString();
}
inline QString QStr(const std::string& text)
{
    return QString::fromStdString(text);
}
inline std::string Std(const QByteArray& bytes)
{
    return std::string(bytes.constData(), size_t(bytes.size()));
}
inline QByteArray Bytes(const std::string& bytes)
{
    return QByteArray(bytes.data(), int(bytes.size()));
}

void ToSession(const dmtGrpc::SessionInfo& info, DcCfgSession& session);
void FromSession(const DcCfgSession& session, dmtGrpc::SessionInfo& info);
void ToUser(const dmtGrpc::UserInfo& info, DcCfgUser& user);
void FromUser(const DcCfgUser& user, dmtGrpc::UserInfo& info);
void ToUnitMessage(const dmtGrpc::UnitMessage& from, DcUnitMessage& to);

// Cancels a streaming call when nothing arrives for the given time, so that
// a unit that stops sending cannot hang the reader.
class StreamWatchdog
{
public:
    StreamWatchdog(grpc::ClientContext* ctx, int idleMs) : ctx(ctx), idle(idleMs)
    {
        thread = std::thread([this] { Run(); });
    }
    ~StreamWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        cv.notify_all();
        thread.join();
    }
    StreamWatchdog(const StreamWatchdog&) = delete;
    StreamWatchdog& operator=(const StreamWatchdog&) = delete;

    void Alive()
    {
        std::lock_guard<std::mutex> lock(mutex);
        last = std::chrono::steady_clock::now();
    }
    bool Fired() const { return fired; }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stop) {
            const auto due = last + idle;
            if (std::chrono::steady_clock::now() >= due) {
                fired = true;
                ctx->TryCancel();
                return;
            }
            cv.wait_until(lock, due);
        }
    }

    grpc::ClientContext* ctx;
    std::chrono::milliseconds idle;
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    std::mutex mutex;
    std::condition_variable cv;
    bool stop = false;
    std::atomic<bool> fired{false};
    std::thread thread;
};

}  // namespace DcGrpc

struct DcGrpcClient::Impl
{
    std::shared_ptr<dmtGrpc::DmtGrpc::Stub> Stub() const
    {
        QMutexLocker lock(&mutex);
        return stub;
    }

    mutable QMutex mutex;
    std::shared_ptr<grpc::Channel> channel;
    std::shared_ptr<dmtGrpc::DmtGrpc::Stub> stub;
    QString host;
    QHostAddress address;
    quint32 port = 0;
    std::atomic<quint32> userId{0};
    std::atomic<bool> userConnected{false};
    std::atomic<int> role{0};
    std::atomic<int> deadlineMs{DcGrpcClient::DefaultDeadlineMs};
};
