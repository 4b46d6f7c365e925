// The scripting API served on loopback over a real root of the command
// tree, with a scripted context registered under the paths the calls use in
// place of the program's contexts: it records every command it receives
// (verb, full path and argument, after the root has put the stored context
// in front) and answers from a script.
#pragma once

#include "ZarTest.h"

#include "common/ScriptCmd.h"
#include "scripting/PythonIntf.h"
#include "scripting/chMain.h"

#include "Python.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <QHash>
#include <QTcpServer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace ApiFixture {

using Answer = std::function<void(ScriptCmd& cmd, ScriptCmdReply& reply)>;

inline Answer Result(const QString& text)
{
    return [text](ScriptCmd&, ScriptCmdReply& reply) { reply.setResult(text); };
}

inline Answer Fail(qint32 code, const QString& message)
{
    return [code, message](ScriptCmd&, ScriptCmdReply& reply) { reply.setError(code, message); };
}

// Takes every command below its top-level names ("design_debugging",
// "drune", "project"); a command without a scripted answer succeeds with an
// empty result.
class ScriptedContexts : public ScriptCmdHandler
{
public:
    explicit ScriptedContexts(const QStringList& tops) : tops(tops) {}

    void Handle(ScriptCmd& cmd, ScriptCmdReply& reply) override
    {
        const QString path = cmd.FullPath();
        if (!tops.contains(path.section(QLatin1Char('.'), 0, 0)))
            return;
        const QString key = cmd.verb() + QLatin1Char(' ') + path;
        received << key + QLatin1Char('|') + cmd.args();
        if (answers.contains(key))
            answers.value(key)(cmd, reply);
        cmd.setHandled(true);
    }

    // The answer to "verb full.path".
    void On(const QString& verbAndPath, const Answer& answer) { answers.insert(verbAndPath, answer); }
    void Reset()
    {
        received.clear();
        answers.clear();
    }

    QStringList received;  // "verb full.path|args"

private:
    QStringList tops;
    QHash<QString, Answer> answers;
};

// The real root, its stored context and its own commands, recording what
// reaches it before it resolves the path.
class RecordingRoot : public chMain
{
public:
    RecordingRoot() : chMain(nullptr, nullptr) {}
    void Handle(ScriptCmd& cmd, ScriptCmdReply& reply) override
    {
        sent << cmd.verb() + QLatin1Char(' ') + cmd.FullPath() + QLatin1Char('|') + cmd.args();
        chMain::Handle(cmd, reply);
    }
    QStringList sent;
};

class Server
{
public:
    Server() : contexts({QStringLiteral("design_debugging"), QStringLiteral("drune"), QStringLiteral("project")})
    {
        root.AddContext(&contexts);
        api.SetListenHost(QStringLiteral("127.0.0.1"));
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
        probe.close();
        api.StartByPort(port);
        stub = pythonGrpc::PythonGrpc::NewStub(grpc::CreateChannel(
            QStringLiteral("127.0.0.1:%1").arg(port).toStdString(), grpc::InsecureChannelCredentials()));
    }
    ~Server() { root.RemoveContext(&contexts); }

    bool Serving() const { return api.BoundPort() != 0; }

    void Reset()
    {
        contexts.Reset();
        root.sent.clear();
    }

    // Runs a client call on a thread of its own while this (the GUI) thread
    // serves the commands it sends. False when it did not end in time.
    bool Call(const std::function<void(pythonGrpc::PythonGrpc::Stub& stub, grpc::ClientContext& context)>& call,
              int timeoutMs = 20000)
    {
        std::atomic<bool> done{false};
        std::thread client([&] {
            grpc::ClientContext context;
            context.set_deadline(std::chrono::system_clock::now() + std::chrono::milliseconds(timeoutMs));
            call(*stub, context);
            done = true;
        });
        const bool ended = ZarTest::WaitFor([&] { return done.load(); }, timeoutMs + 5000);
        client.join();
        return ended;
    }

    RecordingRoot root;
    ScriptedContexts contexts;
    PythonIntf api{&root};
    int port = 0;
    std::unique_ptr<pythonGrpc::PythonGrpc::Stub> stub;
};

}  // namespace ApiFixture
