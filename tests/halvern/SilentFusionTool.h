// A fusion service (Mergent.proto) on loopback for the failure roads of the
// fusion run: it answers as the fusion tool does (the configuration taken,
// the run started, progress "Done" at once, the close), except the calls it
// is told to leave unanswered, as a tool that hangs would: those wait until
// their caller gives up (its deadline passes or it cancels the call).
#pragma once

#include "Mergent.grpc.pb.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QWaitCondition>

#include <grpcpp/grpcpp.h>

#include <chrono>
#include <memory>

class SilentFusionTool : public mergentGrpc::MergentGrpc::Service
{
public:
    ~SilentFusionTool() override { Stop(); }

    bool Start()
    {
        grpc::ServerBuilder builder;
        builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
        builder.RegisterService(this);
        server = builder.BuildAndStart();
        return server && port > 0;
    }
    void Stop()
    {
        if (!server)
            return;
        // Calls still held are cancelled by then.
        server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(2));
        server.reset();
    }
    int Port() const { return port; }

    // The rpc ("LoadProjectFile", "Run", "GetProgress", "Close") gets no
    // answer from now on.
    void SetSilent(const QString& rpc)
    {
        QMutexLocker locker(&lock);
        silent = rpc;
    }
    // Every call that arrived, by rpc name, oldest first.
    QStringList Calls() const
    {
        QMutexLocker locker(&lock);
        return calls;
    }
    // How many unanswered calls wait now, and how many were given up by
    // their caller.
    int Waiting() const
    {
        QMutexLocker locker(&lock);
        return waiting;
    }
    int GivenUp() const
    {
        QMutexLocker locker(&lock);
        return givenUp;
    }

    grpc::Status LoadProjectFile(grpc::ServerContext* context,
                                 grpc::ServerReader<mergentGrpc::LoadProjectFileRequest>* reader,
                                 mergentGrpc::Success* reply) override
    {
        if (Arrived("LoadProjectFile"))
            return HoldUntilGivenUp(context);
        mergentGrpc::LoadProjectFileRequest request;
        while (reader->Read(&request)) {
        }
        reply->set_success(true);
        return grpc::Status::OK;
    }
    grpc::Status Run(grpc::ServerContext* context, const mergentGrpc::Empty*, mergentGrpc::Success* reply) override
    {
        if (Arrived("Run"))
            return HoldUntilGivenUp(context);
        reply->set_success(true);
        return grpc::Status::OK;
    }
    grpc::Status GetProgress(grpc::ServerContext* context, const mergentGrpc::Empty*,
                             mergentGrpc::ProgressReply* reply) override
    {
        if (Arrived("GetProgress"))
            return HoldUntilGivenUp(context);
        reply->set_isrunning(false);
        reply->set_progress(100);
        reply->set_progressmessage("Done");
        return grpc::Status::OK;
    }
    grpc::Status Close(grpc::ServerContext* context, const mergentGrpc::Empty*, mergentGrpc::Success* reply) override
    {
        if (Arrived("Close"))
            return HoldUntilGivenUp(context);
        reply->set_success(true);
        return grpc::Status::OK;
    }

private:
    // Records the call; true when it is to go unanswered.
    bool Arrived(const char* rpc)
    {
        QMutexLocker locker(&lock);
        calls << QLatin1String(rpc);
        return silent == QLatin1String(rpc);
    }
    grpc::Status HoldUntilGivenUp(grpc::ServerContext* context)
    {
        QMutexLocker locker(&lock);
        ++waiting;
        // The sync service learns of a cancel only by asking.
        while (!context->IsCancelled())
            wake.wait(&lock, 10);
        --waiting;
        ++givenUp;
        return grpc::Status(grpc::StatusCode::CANCELLED, "The caller gave up.");
    }

    mutable QMutex lock;
    QWaitCondition wake;
    QString silent;
    QStringList calls;
    int waiting = 0;
    int givenUp = 0;
    int port = 0;
    std::unique_ptr<grpc::Server> server;
};
