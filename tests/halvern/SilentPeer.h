// A gRPC peer on loopback that takes every call of any service and never
// answers, as a program that hangs would: each call waits until its caller
// gives up (its deadline passes or it cancels the call).
#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <grpcpp/generic/async_generic_service.h>
#include <grpcpp/grpcpp.h>

#include <chrono>
#include <memory>

class SilentPeer
{
public:
    ~SilentPeer()
    {
        if (server)
            server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(2));
    }

    bool Start()
    {
        grpc::ServerBuilder builder;
        builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
        builder.RegisterCallbackGenericService(&service);
        server = builder.BuildAndStart();
        return server && port > 0;
    }
    int Port() const { return port; }

    // The calls that wait now, and those their callers gave up.
    int Waiting() const
    {
        QMutexLocker locker(&service.lock);
        return service.waiting;
    }
    int GivenUp() const
    {
        QMutexLocker locker(&service.lock);
        return service.givenUp;
    }
    // The methods called, oldest first ("/pythonGrpc.PythonGrpc/Close").
    QStringList Calls() const
    {
        QMutexLocker locker(&service.lock);
        return service.calls;
    }

private:
    struct Service : grpc::CallbackGenericService
    {
        mutable QMutex lock;
        int waiting = 0;
        int givenUp = 0;
        QStringList calls;

        grpc::ServerGenericBidiReactor* CreateReactor(grpc::GenericCallbackServerContext* context) override
        {
            QMutexLocker locker(&lock);
            ++waiting;
            calls << QString::fromStdString(context->method());
            return new Silent(this);
        }
    };
    // Reads nothing, writes nothing, ends only when the caller gives up.
    class Silent : public grpc::ServerGenericBidiReactor
    {
    public:
        explicit Silent(Service* owner) : owner(owner) {}
        void OnCancel() override
        {
            {
                QMutexLocker locker(&owner->lock);
                --owner->waiting;
                ++owner->givenUp;
            }
            Finish(grpc::Status(grpc::StatusCode::CANCELLED, "The caller gave up."));
        }
        void OnDone() override { delete this; }

    private:
        Service* owner;
    };

    Service service;
    std::unique_ptr<grpc::Server> server;
    int port = 0;
};
