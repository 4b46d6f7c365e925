// The scripting API's wire form as a client built elsewhere from the same
// Python.proto depends on it: field numbers, presence and method names,
// checked against bytes written out by hand.

#include "ZarTest.h"

#include "Python.grpc.pb.h"

#include <string>

namespace {

QByteArray Bytes(const google::protobuf::Message& message)
{
    return QByteArray::fromStdString(message.SerializeAsString());
}

}  // namespace

class ApiSchemaTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The only field of the reply has number 2 (there is no field 1).
    void waitGuiClosedReplyUsesFieldTwo()
    {
        pythonGrpc::WaitGuiClosedReply reply;
        reply.set_timeout(true);
        QCOMPARE(Bytes(reply), QByteArray("\x10\x01", 2));
        pythonGrpc::WaitGuiClosedReply read;
        QVERIFY(read.ParseFromString(std::string("\x10\x01", 2)));
        QVERIFY(read.timeout());
    }

    // closeClient: a present false differs from an absent value, on the
    // wire and after reading; uuid travels as field 3 although declared
    // last.
    void sessionRequestKeepsCloseClientPresence()
    {
        pythonGrpc::SessionConnectionRequest absent;
        absent.set_connect(true);
        absent.set_uuid(5);
        QVERIFY(!absent.has_closeclient());
        QCOMPARE(Bytes(absent), QByteArray("\x08\x01\x18\x05", 4));

        pythonGrpc::SessionConnectionRequest present = absent;
        present.set_closeclient(false);
        QCOMPARE(Bytes(present), QByteArray("\x08\x01\x18\x05\x28\x00", 6));

        pythonGrpc::SessionConnectionRequest read;
        QVERIFY(read.ParseFromString(present.SerializeAsString()));
        QVERIFY(read.has_closeclient());
        QVERIFY(!read.closeclient());
        QVERIFY(read.ParseFromString(absent.SerializeAsString()));
        QVERIFY(!read.has_closeclient());
    }

    // A nested tree and a repeated range survive the round trip.
    void repliesRoundTrip()
    {
        pythonGrpc::GetDirInfoReply dir;
        dir.mutable_success()->set_success(true);
        pythonGrpc::DirInfoItem* root = dir.mutable_dirinfoitem();
        root->set_type(pythonGrpc::DirInfoItem::Directory);
        root->set_name("captures");
        pythonGrpc::DirInfoItem* file = root->add_dirinfoitem();
        file->set_type(pythonGrpc::DirInfoItem::File);
        file->set_size(-1);
        file->set_name("cu0.sdf");
        pythonGrpc::GetDirInfoReply dirRead;
        QVERIFY(dirRead.ParseFromString(dir.SerializeAsString()));
        QCOMPARE(dirRead.SerializeAsString(), dir.SerializeAsString());
        QCOMPARE(dirRead.dirinfoitem().dirinfoitem(0).size(), qint64(-1));

        pythonGrpc::GetCaptureRangeReply range;
        range.mutable_samplespercapturerange()->set_max(0xFFFFFFFFFFFFFFFFull);
        range.add_samplespercapturelist(1024);
        range.add_samplespercapturelist(2048);
        pythonGrpc::GetCaptureRangeReply rangeRead;
        QVERIFY(rangeRead.ParseFromString(range.SerializeAsString()));
        QCOMPARE(rangeRead.samplespercapturerange().max(), 0xFFFFFFFFFFFFFFFFull);
        QCOMPARE(rangeRead.samplespercapturelist_size(), 2);
        QCOMPARE(rangeRead.samplespercapturelist(1), quint64(2048));
    }

    void methodNames()
    {
        const google::protobuf::ServiceDescriptor* service =
            pythonGrpc::PingRequest::descriptor()->file()->FindServiceByName("PythonGrpc");
        QVERIFY(service);
        QCOMPARE(QByteArray(pythonGrpc::PythonGrpc::service_full_name()), QByteArray("pythonGrpc.PythonGrpc"));
        QCOMPARE(service->method_count(), 77);
        QCOMPARE(QByteArray::fromStdString(service->method(0)->name()), QByteArray("Ping"));
        QCOMPARE(QByteArray::fromStdString(service->method(76)->name()), QByteArray("MsgStream"));
        QVERIFY(service->method(76)->client_streaming() && service->method(76)->server_streaming());
        QCOMPARE(QByteArray::fromStdString(service->file()->package()), QByteArray("pythonGrpc"));
        QCOMPARE(service->file()->dependency_count(), 0);
    }
};

ZAR_TEST(ApiSchemaTest)
#include "tst_apischema.moc"
