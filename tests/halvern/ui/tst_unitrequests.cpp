// The API's unit and IP calls as a script meets them: a client on loopback
// calls Halvern's service, each call runs through the real queue into the
// unit action handler and the cards of the unit panel, and the reply
// carries the first refusal's code and text.

#include "UnitPanelFixture.h"

#include "halvern/HalvernApi.h"
#include "halvern/ui/HIpWidget.h"

#include "HalvernApiGrpc.grpc.pb.h"

#include <QTcpServer>

#include <grpcpp/grpcpp.h>

#include <thread>

namespace api = halvernApiGrpc;

class UnitRequestsTest : public QObject
{
    Q_OBJECT

    struct Client
    {
        UnitPanelFixture& fx;
        HalvernApi server;
        std::unique_ptr<api::HalvernApiGrpc::Stub> stub;

        explicit Client(UnitPanelFixture& fx) : fx(fx)
        {
            fx.queue->Attach(&server, &HalvernApi::Action);
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            const quint16 port = probe.serverPort();
            probe.close();
            if (!server.StartServer(port).IsEmpty())
                return;
            stub = api::HalvernApiGrpc::NewStub(grpc::CreateChannel(QStringLiteral("127.0.0.1:%1").arg(port).toStdString(),
                                                                    grpc::InsecureChannelCredentials()));
        }

        // Runs the call on a thread of its own while this thread serves the
        // queue's GUI-thread actions, as the window's event loop does.
        template <typename Call>
        bool Served(Call call)
        {
            std::atomic<bool> done{false};
            grpc::Status status;
            std::thread caller([&] {
                grpc::ClientContext context;
                context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(20));
                status = call(&context);
                done = true;
            });
            ZarTest::WaitFor([&] { return done.load(); }, 25000);
            caller.join();
            return status.ok();
        }
    };

    static QString Text(const std::string& text) { return QString::fromStdString(text); }

private Q_SLOTS:
    void unitRequests()
    {
        UnitPanelFixture fx;
        Client client(fx);
        QVERIFY(client.stub);
        api::Success reply;
        api::AddDruneRequest add;
        add.set_drunecolumn(api::DruneColumn(0));
        add.set_name("alpha");
        add.set_ipaddress("10.0.0.7");
        QVERIFY(client.Served([&](grpc::ClientContext* c) { return client.stub->AddDrune(c, add, &reply); }));
        QVERIFY(reply.success());
        QCOMPARE(fx.Names(fx.project.Drunes().All()), QStringList({"alpha"}));

        // The same name again is refused; the unit is still rechecked.
        fx.queued.clear();
        QVERIFY(client.Served([&](grpc::ClientContext* c) { return client.stub->AddDrune(c, add, &reply); }));
        QVERIFY(!reply.success());
        QCOMPARE(reply.errcode(), 0x83007001u);
        QCOMPARE(Text(reply.errmsg()), QStringLiteral("Drune \"alpha\" already exists in the \"Available Drunes\" list."));
        QVERIFY(fx.queued.contains(HDruneKind::CheckState));

        add.set_drunecolumn(api::DruneColumn(1));
        add.set_name("beta");
        QVERIFY(client.Served([&](grpc::ClientContext* c) { return client.stub->AddDrune(c, add, &reply); }));
        QCOMPARE(reply.errcode(), 0x83007002u);
        QCOMPARE(Text(reply.errmsg()), QStringLiteral("Drune \"beta\" has not been added to the \"Selected Drunes\" list."));
        add.set_name("alpha");
        QVERIFY(client.Served([&](grpc::ClientContext* c) { return client.stub->AddDrune(c, add, &reply); }));
        QVERIFY(reply.success());
        QVERIFY(fx.Settle());
        QCOMPARE(fx.Names(fx.project.Drunes().Selected()), QStringList({"alpha"}));

        api::GetDruneStateRequest getState;
        getState.set_drunename("alpha");
        api::GetDruneStateReply state;
        QVERIFY(client.Served([&](grpc::ClientContext* c) { return client.stub->GetDruneState(c, getState, &state); }));
        QCOMPARE(Text(state.state()), QStringLiteral("?"));

        api::RenameDruneRequest rename;
        rename.set_oldname("alpha");
        rename.set_newname("gamma");
        QVERIFY(client.Served([&](grpc::ClientContext* c) { return client.stub->RenameDrune(c, rename, &reply); }));
        QVERIFY(reply.success());
        QVERIFY(fx.Settle());
        QCOMPARE(fx.Selected()->CardAt(0)->NameLabel()->text(), QStringLiteral("gamma"));

        api::GetIpAddressRequest getAddress;
        getAddress.set_drunename("nobody");
        api::GetIpAddressReply address;
        QVERIFY(client.Served([&](grpc::ClientContext* c) { return client.stub->GetIpAddress(c, getAddress, &address); }));
        QCOMPARE(address.success().errcode(), 0x83007002u);
        QCOMPARE(Text(address.success().errmsg()), QStringLiteral("Drune \"nobody\" not found in the \"Available Drunes\" list."));

        // Removing from All takes the unit out of both lists.
        api::RemoveDruneRequest remove;
        remove.set_drunecolumn(api::DruneColumn(0));
        remove.set_name("gamma");
        QVERIFY(client.Served([&](grpc::ClientContext* c) { return client.stub->RemoveDrune(c, remove, &reply); }));
        QVERIFY(reply.success());
        QVERIFY(fx.project.Drunes().All().isEmpty() && fx.project.Drunes().Selected().isEmpty());
    }

    void ipRequests()
    {
        UnitPanelFixture fx(HalvernCfg::Probe);
        Client client(fx);
        QVERIFY(client.stub);
        HDrune* unit = fx.AddUnit("p", "127.0.0.1");
        // The unit offers slots 0 and 3, connector 1 on slot 3.
        unit->SetSlotTable({{0, {HSlotConnector{0, 1, 1}}}, {3, {HSlotConnector{1, 2, 2}}}});
        api::Success reply;
        api::AddIpRequest addIp;
        addIp.set_drunename("p");
        addIp.set_ipname("ip1");
        addIp.set_slotnr(3);
        addIp.set_connectornr(1);
        // Only units of the Selected list carry IPs.
        QVERIFY(client.Served([&](grpc::ClientContext* c) { return client.stub->AddIp(c, addIp, &reply); }));
        QCOMPARE(reply.errcode(), 0x83007002u);
        QCOMPARE(Text(reply.errmsg()), QStringLiteral("Probe \"p\" not found in the \"Selected Probes\" list."));
        fx.Selected()->InsertDrune(-1, unit);
        QVERIFY(client.Served([&](grpc::ClientContext* c) { return client.stub->AddIp(c, addIp, &reply); }));
        QVERIFY(reply.success());
        QCOMPARE(unit->Ips().Items().size(), 1);

        api::GetIpSlotRequest getSlot;
        getSlot.set_drunename("p");
        getSlot.set_ipname("ip1");
        api::GetIpSlotReply slot;
        QVERIFY(client.Served([&](grpc::ClientContext* c) { return client.stub->GetIpSlot(c, getSlot, &slot); }));
        QCOMPARE(slot.slotnr(), 3);

        api::SetIpSlotRequest setSlot;
        setSlot.set_drunename("p");
        setSlot.set_ipname("ip1");
        setSlot.set_slotnr(5);
        QVERIFY(client.Served([&](grpc::ClientContext* c) { return client.stub->SetIpSlot(c, setSlot, &reply); }));
        QCOMPARE(reply.errcode(), 0x83008002u);
        QCOMPARE(Text(reply.errmsg()), QStringLiteral("Slot number 5 is invalid."));
        QCOMPARE(unit->Ips().Items().first()->Slot(), 3);
        setSlot.set_slotnr(0);
        QVERIFY(client.Served([&](grpc::ClientContext* c) { return client.stub->SetIpSlot(c, setSlot, &reply); }));
        QVERIFY(reply.success());
        QCOMPARE(unit->Ips().Items().first()->Slot(), 0);

        api::RemoveIpRequest removeIp;
        removeIp.set_drunename("p");
        removeIp.set_ipname("ipX");
        QVERIFY(client.Served([&](grpc::ClientContext* c) { return client.stub->RemoveIp(c, removeIp, &reply); }));
        QCOMPARE(reply.errcode(), 0x83008001u);
        QCOMPARE(Text(reply.errmsg()), QStringLiteral("Could not find IP \"ipX\" for Probe \"p\"."));
        removeIp.set_ipname("ip1");
        QVERIFY(client.Served([&](grpc::ClientContext* c) { return client.stub->RemoveIp(c, removeIp, &reply); }));
        QVERIFY(reply.success());
        QVERIFY(fx.Settle());
        QCOMPARE(unit->Ips().Items().size(), 0);
        QCOMPARE(fx.Selected()->CardAt(0)->IpCardCount(), 0);
    }
};

ZAR_TEST(UnitRequestsTest)
#include "tst_unitrequests.moc"
