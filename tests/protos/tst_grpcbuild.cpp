// The generated messages and stubs build, link and talk over loopback.

#include "ZarTest.h"

#include "EchoProbe.grpc.pb.h"

#include <grpcpp/grpcpp.h>

namespace {

class EchoService final : public zarTest::EchoProbe::Service
{
    grpc::Status Echo(grpc::ServerContext*, const zarTest::EchoRequest* req, zarTest::EchoReply* reply) override
    {
        reply->set_id(req->id());
        reply->set_text(req->has_text() ? req->text() : "<none>");
        return grpc::Status::OK;
    }
    grpc::Status EchoStream(grpc::ServerContext*, const zarTest::EchoRequest* req,
                            grpc::ServerWriter<zarTest::EchoReply>* writer) override
    {
        for (quint32 i = 0; i < req->id(); ++i) {
            zarTest::EchoReply reply;
            reply.set_id(i);
            writer->Write(reply);
        }
        return grpc::Status::OK;
    }
};

}  // namespace

class GrpcBuildTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void echoOverLoopback()
    {
        EchoService service;
        int port = 0;
        grpc::ServerBuilder builder;
        builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
        builder.RegisterService(&service);
        std::unique_ptr<grpc::Server> server = builder.BuildAndStart();
        QVERIFY(server);
        QVERIFY(port > 0);

        auto channel = grpc::CreateChannel("127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials());
        auto stub = zarTest::EchoProbe::NewStub(channel);

        grpc::ClientContext ctx;
        ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
        zarTest::EchoRequest req;
        req.set_id(42);
        req.set_text("hello");
        zarTest::EchoReply reply;
        QVERIFY(stub->Echo(&ctx, req, &reply).ok());
        QCOMPARE(reply.id(), 42u);
        QCOMPARE(QString::fromStdString(reply.text()), QStringLiteral("hello"));

        // proto3 optional: an unset field is told apart from an empty one.
        grpc::ClientContext ctx2;
        zarTest::EchoRequest bare;
        QVERIFY(stub->Echo(&ctx2, bare, &reply).ok());
        QCOMPARE(QString::fromStdString(reply.text()), QStringLiteral("<none>"));

        grpc::ClientContext ctx3;
        zarTest::EchoRequest count;
        count.set_id(5);
        auto reader = stub->EchoStream(&ctx3, count);
        quint32 expected = 0;
        while (reader->Read(&reply))
            QCOMPARE(reply.id(), expected++);
        QVERIFY(reader->Finish().ok());
        QCOMPARE(expected, 5u);

        server->Shutdown();
    }
};

ZAR_TEST(GrpcBuildTest)
#include "tst_grpcbuild.moc"
