#include "DcEmergency.h"

#include "DcCfg.h"
#include "DcKhClient.h"

#include <QCoreApplication>
#include <QFuture>
#include <QRandomGenerator>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Processes events until the future has finished, looking every millisecond.
template <typename T>
void AwaitWithEvents(const QFuture<T>& future)
{
    while (!future.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::msleep(1);
    }
    // What the task emitted last is still queued for this thread.
    QCoreApplication::processEvents();
}

struct PingAnswer
{
    bool answered = false;
    QString name;
    QString serialNumber;
};

}  // namespace

DcEmergencyDiscovery::DcEmergencyDiscovery(QObject* parent) : LoggingQObject(parent) {}

ZarRes DcEmergencyDiscovery::Run(const QList<DcCfgDrune*>& drunes)
{
    struct Task
    {
        QHostAddress address;
        QFuture<PingAnswer> future;
        bool reported = false;
    };
    QList<Task> tasks;
    const quint32 kPort = port;
    const int kRetries = retries;
    const int kDeadline = pingDeadlineMs;
    for (const DcCfgDrune* drune : drunes) {
        for (const DcCfgNic* nic : drune->nics) {
            if (nic->address.isNull())
                continue;
            Task task;
            task.address = nic->address;
            const QString host = nic->address.toString();
            task.future = QtConcurrent::run([host, kPort, kRetries, kDeadline]() {
                PingAnswer answer;
                DcKhClient client;
                if (client.Connect(host, kPort).HasError())
                    return answer;
                for (int attempt = 0; attempt <= kRetries; ++attempt) {
                    const quint32 id = QRandomGenerator::global()->generate();
                    if (!client.Ping(id, kDeadline, &answer.name, &answer.serialNumber).HasError()) {
                        answer.answered = true;
                        break;
                    }
                }
                return answer;
            });
            tasks.append(task);
        }
    }
    int open = tasks.size();
    while (open > 0) {
        for (Task& task : tasks) {
            if (task.reported || !task.future.isFinished())
                continue;
            task.reported = true;
            --open;
            const PingAnswer answer = task.future.result();
            if (answer.answered)
                Q_EMIT DiscoveredServer(task.address.toString(), answer.name, answer.serialNumber);
        }
        if (open > 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            QThread::msleep(1);
        }
    }
    return ZarRes();
}

DcEmergencyRestart::DcEmergencyRestart(QObject* parent) : LoggingQObject(parent) {}

ZarRes DcEmergencyRestart::Run()
{
    DcRestartRequest request;
    request.restartServerSw = action == RestartSoftware;
    request.reboot = action == Reboot;
    request.shutdown = action == Shutdown;
    request.delay = delay;
    request.force = false;
    request.requiresLogin = true;
    request.userName = userName;
    request.password = password;
    const QString host = address.toString();
    const quint32 kPort = port;
    QFuture<ZarRes> future = QtConcurrent::run([this, host, kPort, request]() {
        DcKhClient client;
        ZarRes res = client.Connect(host, kPort);
        if (res.HasError())
            return res;
        res.AddMessages(client.Ping(QRandomGenerator::global()->generate(), 1000));
        if (res.HasError())
            return res;
        res.AddMessages(client.Restart(request, [this](const QString& message, int type) {
            Q_EMIT Log(message, ZarLog::MessageType(type), false);
        }));
        return res;
    });
    AwaitWithEvents(future);
    return future.result();
}
