// The root's register commands against a stand-in unit on loopback, as a
// script sends them, with a second login to the unit as the oracle.

#include "tests/unitclient/ClientFixture.h"

#include "ScriptRun.h"

#include "scripting/QConsole.h"
#include "scripting/TclConsoleWidget.h"
#include "scripting/chMain.h"

using namespace ClientFixture;

namespace {

ScriptCmdReply Execute(chMain& root, const QString& path, const QString& args)
{
    return ScriptTest::Run(root, QStringLiteral("execute"), path, args);
}

}  // namespace

class RootRegistersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void registersOfTheUnitProbeAndIp()
    {
        auto unit = Start(QStringLiteral("script-registers"), ClientFixture::Config());
        QVERIFY(unit);
        DruneIntf intf(false, nullptr);
        Isolate(intf.Client(), *unit, QStringLiteral("script-registers"));
        DcCfgLink* link = AddUnit(intf);
        QVERIFY(link);
        VERIFY_OK(ConnectUser(intf, link, UserName, UserPassword));
        ZarRes oracleRes;
        auto oracle = Connect(*unit, AdminName, AdminPassword, &oracleRes);
        VERIFY_OK(oracleRes);

        chMain root(nullptr, &intf);

        // Unit registers.
        VERIFY_OK(oracle->MmrWrite(0x10, 0xab, 0xffffffff));
        ScriptCmdReply reply = Execute(root, QStringLiteral("mmr_rd"), QStringLiteral("10"));
        QCOMPARE(reply.code(), 0);
        QCOMPARE(reply.result(), QStringLiteral("00ab"));
        QCOMPARE(Execute(root, QStringLiteral("mmr_rd"), QStringLiteral("0x10")).result(), QStringLiteral("00ab"));

        VERIFY_OK(oracle->MmrWrite(0x20, 0x12345678, 0xffffffff));
        reply = Execute(root, QStringLiteral("mmr_wr"), QStringLiteral("20 abcd"));
        QCOMPARE(reply.result(), QStringLiteral("Write register 20 with value abcd"));
        quint32 value = 0;
        VERIFY_OK(oracle->MmrRead(0x20, value));
        QCOMPARE(value, 0x1234abcdu);  // under the default mask 0xffff
        reply = Execute(root, QStringLiteral("mmr_wr"), QStringLiteral("0x20 0XFFFF 0f0"));
        QCOMPARE(reply.result(), QStringLiteral("Write register 0x20 with value 0XFFFF and mask 0f0"));
        VERIFY_OK(oracle->MmrRead(0x20, value));
        QCOMPARE(value, 0x1234abfdu);
        QCOMPARE(Execute(root, QStringLiteral("mmr_rd"), QStringLiteral("20")).result(), QStringLiteral("1234abfd"));

        // A mistyped address or value reaches no register, register 0 the
        // least.
        VERIFY_OK(oracle->MmrWrite(0, 0x5a5a, 0xffffffff));
        QCOMPARE(Execute(root, QStringLiteral("mmr_wr"), QStringLiteral("2O ff")).code(), -1);
        QCOMPARE(Execute(root, QStringLiteral("mmr_wr"), QStringLiteral("20 ffg")).code(), -1);
        VERIFY_OK(oracle->MmrRead(0, value));
        QCOMPARE(value, 0x5a5au);
        VERIFY_OK(oracle->MmrRead(0x20, value));
        QCOMPARE(value, 0x1234abfdu);

        // IP side: type 2 writes under the mask, 0xffff when none is given.
        quint32 data = 0x12345678;
        VERIFY_OK(oracle->MmrAccessIp(0, 1, 0, 0x10, data, 0));
        reply = Execute(root, QStringLiteral("mmr_access_ip"), QStringLiteral("0 2 0 10 ff"));
        QCOMPARE(reply.code(), 0);
        QCOMPARE(reply.result(), QStringLiteral("Write IP register 10 with value ff and mask "));
        data = 0;
        VERIFY_OK(oracle->MmrAccessIp(0, 0, 0, 0x10, data, 0));
        QCOMPARE(data, 0x123400ffu);
        reply = Execute(root, QStringLiteral("mmr_access_ip"), QStringLiteral("0 2 0 10 abcd f0"));
        QCOMPARE(reply.result(), QStringLiteral("Write IP register 10 with value abcd and mask f0"));
        QCOMPARE(Execute(root, QStringLiteral("mmr_access_ip"), QStringLiteral("0 0 0 10 0")).result(),
                 QStringLiteral("123400cf"));
        reply = Execute(root, QStringLiteral("mmr_access_ip"), QStringLiteral("1 1 0 10 7"));
        QCOMPARE(reply.result(), QStringLiteral("Write IP register 10 with value 7"));
        QCOMPARE(Execute(root, QStringLiteral("mmr_access_ip"), QStringLiteral("1 0 0 10 0")).result(),
                 QStringLiteral("0007"));
        // The link index selects the register set: link 0 kept its value.
        QCOMPARE(Execute(root, QStringLiteral("mmr_access_ip"), QStringLiteral("0 0 0 10 0")).result(),
                 QStringLiteral("123400cf"));
        // Other types pass to the unit and answer nothing.
        reply = Execute(root, QStringLiteral("mmr_access_ip"), QStringLiteral("0 5 0 10 0"));
        QCOMPARE(reply.code(), 0);
        QCOMPARE(reply.result(), QString());

        // Probe side.
        reply = Execute(root, QStringLiteral("mmr_access_probe"), QStringLiteral("1 2 1 0 30 beef"));
        QCOMPARE(reply.result(), QStringLiteral("Write probe register 30 with value beef"));
        data = 0;
        VERIFY_OK(oracle->MmrAccessProbe(1, 2, 0, 0, 0x30, data, 0));
        QCOMPARE(data, 0xbeefu);
        reply = Execute(root, QStringLiteral("mmr_access_probe"), QStringLiteral("1 2 2 0 30 0 ff00"));
        QCOMPARE(reply.result(), QStringLiteral("Write probe register 30 with value 0 and mask ff00"));
        QCOMPARE(Execute(root, QStringLiteral("mmr_access_probe"), QStringLiteral("1 2 0 0 30 0")).result(),
                 QStringLiteral("00ef"));

        // From the Tcl shell, as a user types it.
        TclConsoleWidget page;
        page.SetCommandHandler(&root);
        QString result;
        QVERIFY(page.Console()->ExecuteCommand(QStringLiteral("execute mmr_rd 10"), false, false, &result));
        QCOMPARE(result, QStringLiteral("00ab"));
        QVERIFY(!page.Console()->ExecuteCommand(QStringLiteral("execute mmr_rd zz"), false, false, &result));
        QCOMPARE(result, QStringLiteral("The address argument \"zz\" is not a hexadecimal number."));

        // Once the user is gone, the unit refuses and the command says so.
        VERIFY_OK(Disconnect(intf, link));
        reply = Execute(root, QStringLiteral("mmr_rd"), QStringLiteral("10"));
        QCOMPARE(reply.code(), -1);
        QCOMPARE(reply.message(), QStringLiteral("Failed to read register at address 10"));
        oracle->DisconnectUser();
    }
};

ZAR_TEST(RootRegistersTest)
#include "tst_rootregisters.moc"
