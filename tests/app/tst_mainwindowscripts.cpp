// The project and unit connection script contexts as scripts meet them:
// through the root that the main window registers, against a stand-in unit
// (a real process on loopback). And a whole capture run by script commands:
// connect, session, project to the unit, configure, start, wait for the
// captured data on the unit.
#include "ZarTest.h"

#include "tests/scripting/ScriptRun.h"
#include "tests/unitclient/ClientFixture.h"

#include "app/MainWindow.h"
#include "common/AppKeys.h"
#include "common/AppState.h"
#include "common/ScriptCmdExtensions.h"
#include "common/ZarMsgBox.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBCoreInsertion.h"
#include "config/CfgDBDataGroup.h"
#include "config/CfgDBProbesDictionary.h"
#include "debugging/CaptureControl.h"
#include "debugging/CaptureProgressTracking.h"
#include "debugging/CaptureSettingsWidget.h"
#include "debugging/DesignDebugging.h"
#include "debugging/DesignDebuggingSingleCaptureUnit.h"
#include "scripting/chDruneConnection.h"
#include "scripting/chMain.h"
#include "scripting/chProject.h"
#include "unitclient/DcCfg.h"
#include "unitclient/DcCfgList.h"
#include "unitclient/DruneClient.h"

#include <QCryptographicHash>
#include <QDir>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace ClientFixture;
using ScriptTest::Run;

namespace {

const QString Execute = QStringLiteral("execute");
const QString Get = QStringLiteral("get_property");
const QString Set = QStringLiteral("set_property");
// The user of the scripts: its password has no blank, since the script
// arguments are split at blanks.
const QString ScriptUser = QStringLiteral("bob");
const QString ScriptPassword = QStringLiteral("bob-secret");
// A password with blanks, as people choose pass phrases.
const QString PhraseUser = QStringLiteral("carol");
const QString PhrasePassword = QStringLiteral("open  sesame ");
constexpr quint32 ScriptSession = 5;

// The stand-in with the fixture's users, bob, and a second session 5 that
// everybody may use, beside the fixture's session 7.
QJsonObject UnitConfig()
{
    QJsonObject config = ClientFixture::Config();
    QJsonArray users = config.value(QStringLiteral("users")).toArray();
    users.append(DruneStandinProcess::User(ScriptUser, ScriptPassword, 0));
    users.append(DruneStandinProcess::User(PhraseUser, PhrasePassword, 0));
    config[QStringLiteral("users")] = users;
    QJsonArray sessions = config.value(QStringLiteral("sessions")).toArray();
    QJsonObject second = sessions.at(0).toObject();
    second[QStringLiteral("uuid")] = int(ScriptSession);
    second[QStringLiteral("name")] = QStringLiteral("Scripts");
    QJsonArray units = second.value(QStringLiteral("logicalUnits")).toArray();
    QJsonObject unit = units.at(0).toObject();
    unit[QStringLiteral("uuid")] = 50;
    unit[QStringLiteral("connectors")] = QJsonArray{QJsonArray{4, 1}};
    units[0] = unit;
    second[QStringLiteral("logicalUnits")] = units;
    sessions.append(second);
    config[QStringLiteral("sessions")] = sessions;
    config[QStringLiteral("captureStepMs")] = 5;
    return config;
}

chDruneConnection* DruneContext()
{
    for (ScriptCmdHandler* child : chMain::Instance()->Contexts()) {
        if (auto* drune = dynamic_cast<chDruneConnection*>(child))
            return drune;
    }
    return nullptr;
}

QString CatalogueText(const char* text, quint32 code)
{
    return QStringLiteral("%1\nMessage id : 0x%2").arg(QLatin1String(text)).arg(code, 8, 16, QLatin1Char('0'));
}

QStringList Listing(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// Sends a transfer as the Python API does: the file's name and content in
// the extension.
ScriptCmdReply Transfer(const QString& name, const QByteArray& content, QString* writtenTo = nullptr)
{
    SceTransferProjectFile file;
    file.SetFileName(name);
    file.AppendContent(content);
    ScriptCmd cmd(Execute, QStringLiteral("project.transfer"), QString());
    cmd.setExtension(&file);
    ScriptCmdReply reply;
    chMain::Instance()->Handle(cmd, reply);
    if (writtenTo)
        *writtenTo = file.FileName();
    return reply;
}

void ClearIpState()
{
    for (const QString& key :
         {AppKey::ProbeConnected, AppKey::ProbeUsed, AppKey::IpIdRead, AppKey::IpValidId, AppKey::IpConnected})
        AppState::Instance()->setValue(key, QVariant());
}

}  // namespace

class MainWindowScriptsTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<DruneStandinProcess> unit;
    std::unique_ptr<MainWindow> window;

    ScriptCmdReply Cmd(const QString& verb, const QString& path, const QString& args = QString())
    {
        return Run(*chMain::Instance(), verb, path, args);
    }

    // The scripts' user logged in, on the scripts' session.
    bool ConnectScriptSession()
    {
        return Cmd(Execute, QStringLiteral("drune.connect"), QStringLiteral("127.0.0.1 %1 %2").arg(ScriptUser, ScriptPassword))
                       .code() == 0 &&
               Cmd(Execute, QStringLiteral("drune.session.connect"), QString::number(ScriptSession)).code() == 0;
    }
    void DisconnectScriptSession()
    {
        Cmd(Execute, QStringLiteral("drune.session.disconnect"), QString::number(ScriptSession));
        Cmd(Execute, QStringLiteral("drune.disconnect"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        MainWindow::SetApplicationFolder(ZarTest::BinaryDir() + QStringLiteral("/bin"));
        ZarMsgBox::setGuiEnabled(false);
        ClearIpState();
        unit = StandinFixture::Start(QStringLiteral("window-scripts"), UnitConfig());
        QVERIFY(unit);
        window = std::make_unique<MainWindow>();
        Isolate(window->Unit()->Client(), *unit, QStringLiteral("window-scripts"));
        QVERIFY(DruneContext());
        // Several test programs may run at once: the unit's answers get the
        // time the fixture's own commands get.
        DruneContext()->SetCommandTimeout(15000);
    }
    void cleanupTestCase()
    {
        window.reset();
        unit.reset();
        ClearIpState();
        ZarMsgBox::setGuiEnabled(true);
    }

    // Refusals that are decided before the unit is asked anything.
    void druneRefusalsSendNothing_data()
    {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        const QString count = CatalogueText("Invalid number of arguments.", 0x80029001u);
        const QString notConnected = CatalogueText("Drune not connected.", 0x80028004u);
        QTest::newRow("connect with the address only")
            << Execute << "drune.connect" << "10.0.0.1" << int(0x80029001u) << count;
        QTest::newRow("connect with four arguments")
            << Execute << "drune.connect" << "10.0.0.1 bob a b" << int(0x80029001u) << count;
        QTest::newRow("disconnect with an argument") << Execute << "drune.disconnect" << "now" << int(0x80029001u)
                                                     << count;
        QTest::newRow("disconnect before any connect") << Execute << "drune.disconnect" << "" << int(0x80028004u)
                                                       << notConnected;
        QTest::newRow("session without a link") << Execute << "drune.session.connect" << "5" << int(0x80028004u)
                                                << notConnected;
        QTest::newRow("session with three arguments")
            << Execute << "drune.session.disconnect" << "5 closeClient x" << int(0x80029001u) << count;
        QTest::newRow("capture folder without a link")
            << Get << "drune.session.capture_folder" << "" << int(0x80028004u) << notConnected;
        QTest::newRow("project to the unit without a link")
            << Execute << "drune.session.ip.connect" << "" << int(0x80028004u) << notConnected;
        QTest::newRow("get_file without a path") << Execute << "drune.get_file" << "" << int(0x80029001u) << count;
    }
    void druneRefusalsSendNothing()
    {
        QFETCH(QString, verb);
        QFETCH(QString, path);
        QFETCH(QString, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        QSignalSpy sent(DruneContext(), &chDruneConnectionBase::DcCmdSignal);
        const ScriptCmdReply reply = Cmd(verb, path, args);
        QCOMPARE(reply.code(), code);
        QCOMPARE(reply.message(), message);
        QCOMPARE(sent.count(), 0);
    }

    void ipFlagsReadTheRunTimeState()
    {
        ClearIpState();
        QCOMPARE(Cmd(Execute, QStringLiteral("drune.session.ip.up")).result(), QStringLiteral("down"));
        QCOMPARE(Cmd(Execute, QStringLiteral("drune.session.ip.valid")).result(), QStringLiteral("false"));
        AppState::Instance()->setValue(AppKey::IpConnected, true);
        AppState::Instance()->setValue(AppKey::IpIdRead, true);
        QCOMPARE(Cmd(Execute, QStringLiteral("drune.session.ip.up")).result(), QStringLiteral("up"));
        QCOMPARE(Cmd(Execute, QStringLiteral("drune.session.ip.id_read")).result(), QStringLiteral("true"));
        QCOMPARE(Cmd(Execute, QStringLiteral("drune.session.ip.valid")).result(), QStringLiteral("false"));
        ScriptCmd cmd(Execute, QStringLiteral("drune.session.ip.disconnect"), QString());
        ScriptCmdReply reply;
        chMain::Instance()->Handle(cmd, reply);
        QVERIFY(cmd.handled());
        QCOMPARE(reply.code(), 0);
        // Paths and verbs the context does not have end at the root.
        QCOMPARE(Cmd(Get, QStringLiteral("drune.connect")).message(),
                 QStringLiteral("Unknown context \"drune.connect\""));
        ClearIpState();
    }

    // Connect, sessions and disconnect against the stand-in unit; the
    // session's folder is kept for transfers.
    void connectAndSessions()
    {
        ScriptCmdReply reply = Cmd(Execute, QStringLiteral("drune.connect"),
                                   QStringLiteral("127.0.0.1 %1 %2").arg(ScriptUser, ScriptPassword));
        QVERIFY2(reply.code() == 0, qPrintable(reply.message()));
        QCOMPARE(reply.result(), QStringLiteral("Successfully connected to 127.0.0.1."));
        DcCfgLink* link = DruneContext()->CurrentLink();
        QVERIFY(link);
        QCOMPARE(link->userName, ScriptUser);
        // Only the digest is kept.
        const QByteArray digest = QCryptographicHash::hash(ScriptPassword.toUtf8(), QCryptographicHash::Sha512).toHex();
        QCOMPARE(link->password, digest);
        // A second connect without password uses the digest again.
        reply = Cmd(Execute, QStringLiteral("drune.connect"), QStringLiteral("127.0.0.1  %1").arg(ScriptUser));
        QVERIFY2(reply.code() == 0, qPrintable(reply.message()));
        QCOMPARE(DruneContext()->CurrentLink()->password, digest);

        reply = Cmd(Execute, QStringLiteral("drune.session.connect"), QString::number(ScriptSession));
        QVERIFY2(reply.code() == 0, qPrintable(reply.message()));
        QCOMPARE(reply.result(), QStringLiteral("Successfully connected to session 5."));
        QCOMPARE(window->Project()->SessionTargetFolder(), QStringLiteral("HOME/sessions/session_5"));
        QCOMPARE(Cmd(Get, QStringLiteral("drune.session.capture_folder")).result(),
                 QStringLiteral("HOME/sessions/session_5"));

        // Without closeClient the session the link holds is the one released.
        reply = Cmd(Execute, QStringLiteral("drune.session.disconnect"), QStringLiteral("3"));
        QVERIFY2(reply.code() == 0, qPrintable(reply.message()));
        QCOMPARE(reply.result(), QStringLiteral("Successfully disconnected from session 5."));

        reply = Cmd(Execute, QStringLiteral("drune.disconnect"));
        QVERIFY2(reply.code() == 0, qPrintable(reply.message()));
        QCOMPARE(reply.result(), QStringLiteral("Successfully disconnected from 127.0.0.1."));
        QVERIFY(!DruneContext()->CurrentLink());
        QCOMPARE(Cmd(Execute, QStringLiteral("drune.disconnect")).code(), int(0x80028004u));
    }

    // A wrong password: the unit refuses, the reply says why, and the link
    // stays the current one.
    void connectRefusedByTheUnit()
    {
        const ScriptCmdReply reply =
            Cmd(Execute, QStringLiteral("drune.connect"), QStringLiteral("127.0.0.1 %1 wrong").arg(ScriptUser));
        QVERIFY(reply.code() != 0);
        QVERIFY(!reply.message().isEmpty());
        QVERIFY(!reply.message().contains(QStringLiteral("wrong")));
        QVERIFY(DruneContext()->CurrentLink());
        // Put the right digest back for the cases that follow.
        const ScriptCmdReply again =
            Cmd(Execute, QStringLiteral("drune.connect"), QStringLiteral("127.0.0.1 %1 %2").arg(ScriptUser, ScriptPassword));
        QVERIFY2(again.code() == 0, qPrintable(again.message()));
        const ScriptCmdReply off = Cmd(Execute, QStringLiteral("drune.disconnect"));
        QVERIFY2(off.code() == 0, qPrintable(off.message()));
    }

    // While the link is up, a connect must name the login that holds it: a
    // wrong password or another user is refused (it never reads as
    // connected), and the credential that works stays, so the next login
    // without a password still works.
    void connectWhileConnectedChecksTheLogin()
    {
        const QString right = QStringLiteral("127.0.0.1 %1 %2").arg(ScriptUser, ScriptPassword);
        QCOMPARE(Cmd(Execute, QStringLiteral("drune.connect"), right).code(), 0);
        auto disconnect = qScopeGuard([this] { Cmd(Execute, QStringLiteral("drune.disconnect")); });
        const QByteArray digest = DruneContext()->CurrentLink()->password;
        const QString refusal = QStringLiteral("Already connected as %1.").arg(ScriptUser);
        for (const QString& args : {QStringLiteral("127.0.0.1 %1 wrong").arg(ScriptUser),
                                    QStringLiteral("127.0.0.1 %1 \"%2\"").arg(PhraseUser, PhrasePassword),
                                    QStringLiteral("127.0.0.1 %1").arg(PhraseUser)}) {
            const ScriptCmdReply reply = Cmd(Execute, QStringLiteral("drune.connect"), args);
            QCOMPARE(reply.code(), int(0x80028006u));
            QCOMPARE(reply.message(), refusal);
            QCOMPARE(DruneContext()->CurrentLink()->userName, ScriptUser);
            QCOMPARE(DruneContext()->CurrentLink()->password, digest);
        }
        // The login that holds the link, with or without its password.
        QCOMPARE(Cmd(Execute, QStringLiteral("drune.connect"), QStringLiteral("127.0.0.1 %1").arg(ScriptUser)).result(),
                 QStringLiteral("Successfully connected to 127.0.0.1."));
        QCOMPARE(Cmd(Execute, QStringLiteral("drune.connect"), right).code(), 0);
        QCOMPARE(Cmd(Execute, QStringLiteral("drune.disconnect")).code(), 0);
        const ScriptCmdReply again =
            Cmd(Execute, QStringLiteral("drune.connect"), QStringLiteral("127.0.0.1 %1").arg(ScriptUser));
        QVERIFY2(again.code() == 0, qPrintable(again.message()));
    }

    // A login the unit refuses leaves the credential that worked before;
    // a session command after it fails with the reason in its reply.
    void refusedLoginKeepsTheCredentialAndSessionsSayWhy()
    {
        QCOMPARE(Cmd(Execute, QStringLiteral("drune.connect"),
                     QStringLiteral("127.0.0.1 %1 %2").arg(ScriptUser, ScriptPassword))
                     .code(),
                 0);
        const QByteArray digest = DruneContext()->CurrentLink()->password;
        QCOMPARE(Cmd(Execute, QStringLiteral("drune.disconnect")).code(), 0);
        const ScriptCmdReply refused =
            Cmd(Execute, QStringLiteral("drune.connect"), QStringLiteral("127.0.0.1 %1 wrong").arg(ScriptUser));
        QVERIFY(refused.code() != 0);
        QVERIFY(DruneContext()->CurrentLink());
        QCOMPARE(DruneContext()->CurrentLink()->password, digest);

        const ScriptCmdReply session = Cmd(Execute, QStringLiteral("drune.session.connect"), QString::number(ScriptSession));
        QVERIFY(session.code() != 0);
        QVERIFY2(!session.message().trimmed().isEmpty(), qPrintable(QString::number(uint(session.code()), 16)));

        const ScriptCmdReply again =
            Cmd(Execute, QStringLiteral("drune.connect"), QStringLiteral("127.0.0.1 %1").arg(ScriptUser));
        QVERIFY2(again.code() == 0, qPrintable(again.message()));
        QCOMPARE(Cmd(Execute, QStringLiteral("drune.disconnect")).code(), 0);
    }

    // An address where no unit answers finds no link, and leaves no unit
    // record behind in the client's list.
    void connectWhereNoUnitAnswers()
    {
        const QHostAddress nobody(QStringLiteral("127.0.0.2"));
        const ScriptCmdReply reply =
            Cmd(Execute, QStringLiteral("drune.connect"), QStringLiteral("127.0.0.2 %1 %2").arg(ScriptUser, ScriptPassword));
        QCOMPARE(reply.code(), int(0x80028003u));
        QCOMPARE(reply.message(), QStringLiteral("No link found matching IP address 127.0.0.2."));
        DruneClient* client = window->Unit()->Client();
        QMutexLocker lock(&client->CfgMutex());
        QVERIFY(!DcCfgDruneByAddress(client->Cfg()->Drunes(), nobody));
        QVERIFY(!DruneContext()->CurrentLink());
    }

    // A pass phrase comes whole, in double quotes as the Tcl console passes
    // a word with blanks; unbalanced quotes are refused.
    void passwordWithBlanksLogsIn()
    {
        ScriptCmdReply reply = Cmd(Execute, QStringLiteral("drune.connect"),
                                   QStringLiteral("127.0.0.1 %1 \"%2\"").arg(PhraseUser, PhrasePassword));
        QVERIFY2(reply.code() == 0, qPrintable(reply.message()));
        QCOMPARE(DruneContext()->CurrentLink()->password,
                 QCryptographicHash::hash(PhrasePassword.toUtf8(), QCryptographicHash::Sha512).toHex());
        reply = Cmd(Execute, QStringLiteral("drune.connect"), QStringLiteral("127.0.0.1 %1 \"open").arg(PhraseUser));
        QVERIFY(reply.code() != 0);
        // Another user logs in once this one has left.
        QCOMPARE(Cmd(Execute, QStringLiteral("drune.disconnect")).code(), 0);
        QVERIFY2(Cmd(Execute, QStringLiteral("drune.connect"),
                     QStringLiteral("127.0.0.1 %1 %2").arg(ScriptUser, ScriptPassword))
                         .code() == 0,
                 "bob logs in again");
        QCOMPARE(Cmd(Execute, QStringLiteral("drune.disconnect")).code(), 0);
    }

    void unitFiles()
    {
        QVERIFY(ConnectScriptSession());
        auto disconnect = qScopeGuard([this] { DisconnectScriptSession(); });
        ScriptCmdReply reply = Cmd(Execute, QStringLiteral("drune.get_file"), QStringLiteral("HOME/none.txt"));
        QCOMPARE(reply.code(), int(0x80029004u));
        QCOMPARE(reply.message(), QStringLiteral("File HOME/none.txt not found."));

        // The second removal fails: the third file stays.
        const QString home = unit->HomeFolder();
        QVERIFY(WriteLocal(home + QStringLiteral("/scripts/a.txt"), "a"));
        QVERIFY(WriteLocal(home + QStringLiteral("/scripts/c.txt"), "c"));
        reply = Cmd(Execute, QStringLiteral("drune.remove_files"),
                    QStringLiteral("HOME/scripts/a.txt HOME/scripts/missing.txt HOME/scripts/c.txt"));
        QVERIFY(reply.code() != 0);
        QVERIFY(!reply.message().isEmpty());
        QVERIFY(!QFile::exists(home + QStringLiteral("/scripts/a.txt")));
        QVERIFY(QFile::exists(home + QStringLiteral("/scripts/c.txt")));
        QCOMPARE(Cmd(Execute, QStringLiteral("drune.remove_files"), QStringLiteral("HOME/scripts/c.txt")).code(), 0);
        QVERIFY(!QFile::exists(home + QStringLiteral("/scripts/c.txt")));
    }

    void projectNewChecks_data()
    {
        QTest::addColumn<QString>("args");
        QTest::addColumn<QString>("message");
        const QString usage = QStringLiteral("Missing parameters.\n");
        const QString folder = ZarTest::ScratchDir();
        QTest::newRow("type checked before platform")
            << QStringLiteral("vhdl p %1 ZP-9").arg(folder) << "Error: project_type must be netlist or rtl";
        QTest::newRow("three arguments") << QStringLiteral("netlist p %1").arg(folder) << usage;
        QTest::newRow("a name with a space is five arguments")
            << QStringLiteral("netlist my project %1 Drune").arg(folder) << usage;
        QTest::newRow("two spaces make an empty argument")
            << QStringLiteral("netlist  p %1 Drune").arg(folder) << usage;
        QTest::newRow("platform") << QStringLiteral("rtl p %1 ZP-4").arg(folder)
                                  << "Error: platform_name must be ZP-1, , ZP-2, ZP-3 or Drune";
        QTest::newRow("folder") << QStringLiteral("rtl p %1/nowhere Drune").arg(folder)
                                << QStringLiteral("Error: destination_folder '%1/nowhere' does not exist.").arg(folder);
    }
    void projectNewChecks()
    {
        QFETCH(QString, args);
        QFETCH(QString, message);
        const ScriptCmdReply reply = Cmd(Execute, QStringLiteral("project.new"), args);
        QCOMPARE(reply.code(), -1);
        if (message.endsWith(QLatin1Char('\n')))
            QVERIFY2(reply.message().startsWith(message), qPrintable(reply.message()));
        else
            QCOMPARE(reply.message(), message);
        QVERIFY(window->GetProjectFile().isEmpty());
    }

    void projectLifeCycle()
    {
        // Script arguments are split at blanks: a folder without any.
        QTemporaryDir folder(ZarTest::ScratchDir() + QStringLiteral("/project-XXXXXX"));
        ScriptCmdReply reply =
            Cmd(Execute, QStringLiteral("project.new"), QStringLiteral("netlist alpha %1 Drune").arg(folder.path()));
        QVERIFY2(reply.code() == 0, qPrintable(reply.message()));
        QCOMPARE(reply.result(), QStringLiteral("Created netlist project 'alpha' in folder %1").arg(folder.path()));
        const QString file = folder.filePath(QStringLiteral("alpha.dpf"));
        QVERIFY(QFile::exists(file));
        QCOMPARE(QFileInfo(window->GetProjectFile()).absoluteFilePath(), QFileInfo(file).absoluteFilePath());
        QCOMPARE(Cmd(Get, QStringLiteral("project.changed")).result(), QStringLiteral("false"));

        reply = Cmd(Execute, QStringLiteral("project.save"));
        QCOMPARE(reply.result(), QStringLiteral("Successfully saved project file '%1'").arg(window->GetProjectFile()));
        const QString copy = folder.filePath(QStringLiteral("beta.dpf"));
        reply = Cmd(Execute, QStringLiteral("project.save_as"), copy);
        QCOMPARE(reply.result(), QStringLiteral("Successfully saved project file '%1'").arg(copy));
        QVERIFY(QFile::exists(copy));

        QCOMPARE(Cmd(Execute, QStringLiteral("project.close")).result(), QStringLiteral("Project closed."));
        QVERIFY(window->GetProjectFile().isEmpty());
        // Closing again, with nothing loaded, answers the same.
        QCOMPARE(Cmd(Execute, QStringLiteral("project.close")).result(), QStringLiteral("Project closed."));
        // Nothing to save without a project and without a file dialog.
        reply = Cmd(Execute, QStringLiteral("project.save"));
        QCOMPARE(reply.code(), -1);
        QCOMPARE(reply.message(), QStringLiteral("Failed to save project file ''"));

        reply = Cmd(Execute, QStringLiteral("project.open"), file);
        QCOMPARE(reply.result(), QStringLiteral("Successfully loaded project file '%1'").arg(file));
        const QString missing = folder.filePath(QStringLiteral("missing.dpf"));
        reply = Cmd(Execute, QStringLiteral("project.open"), missing);
        QVERIFY(reply.code() != 0);
        QCOMPARE(reply.message(), QStringLiteral("Failed to load project file '%1'").arg(missing));
        Cmd(Execute, QStringLiteral("project.close"));
    }

    // The save of a new project fails (its file name is taken by a folder):
    // the script hears it, and no project stays open.
    void projectNewWhoseSaveFails()
    {
        QTemporaryDir folder(ZarTest::ScratchDir() + QStringLiteral("/taken-XXXXXX"));
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("taken.dpf")));
        const ScriptCmdReply reply =
            Cmd(Execute, QStringLiteral("project.new"), QStringLiteral("rtl taken %1 ZP-2").arg(folder.path()));
        QCOMPARE(reply.code(), -1);
        QCOMPARE(reply.message(), QStringLiteral("Failed to create rtl project 'taken' in folder %1").arg(folder.path()));
        QVERIFY(window->GetProjectFile().isEmpty());
        QVERIFY(AppState::Instance()->value(AppKey::ProjectName).toString().isEmpty());
        QCOMPARE(window->CreateProject(QStringLiteral("rtl"), QStringLiteral("taken"), folder.path(),
                                       QStringLiteral("ZP-2")),
                 0x80010001u);
    }

    void projectVerbsAndNames_data()
    {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QString>("path");
        QTest::newRow("set on changed") << Set << "project.changed";
        QTest::newRow("get on open") << Get << "project.open";
        QTest::newRow("unknown name") << Execute << "project.rename";
        QTest::newRow("the context alone") << Execute << "project";
    }
    void projectVerbsAndNames()
    {
        QFETCH(QString, verb);
        QFETCH(QString, path);
        const ScriptCmdReply reply = Cmd(verb, path);
        QCOMPARE(reply.code(), -1);
        QCOMPARE(reply.message(),
                 QStringLiteral("Command '%1' is not supported for context '%2'.").arg(verb, path));
    }

    void transferWritesIntoTheSessionFolder()
    {
        QTemporaryDir folder;
        window->Project()->SetSessionTargetFolder(folder.path());
        auto restore = qScopeGuard([this] { window->Project()->SetSessionTargetFolder(QString()); });
        const QByteArray content = "<?xml version=\"1.0\"?>\n<Cfg Name=\"caf\xc3\xa9\"/>\n";
        QString writtenTo;
        const ScriptCmdReply reply = Transfer(QStringLiteral("sent.dpf"), content, &writtenTo);
        QCOMPARE(reply.code(), 0);
        QVERIFY(reply.result().isEmpty());
        QCOMPARE(writtenTo, folder.path() + QStringLiteral("/sent.dpf"));
        QCOMPARE(StandinFixture::ReadLocal(writtenTo), content);
    }

    // The unit names its session folder in its own form: "HOME" is the
    // unit's home folder, whatever the current folder. A transfer that broke
    // off may start a file there, never replace one.
    void transferIntoTheUnitsSessionFolder()
    {
        const QByteArray previousHome = qgetenv("ZAR_TEST_UNIT_HOME");
        qputenv("ZAR_TEST_UNIT_HOME", unit->HomeFolder().toUtf8());
        QTemporaryDir elsewhere;
        const QString current = QDir::currentPath();
        QVERIFY(QDir::setCurrent(elsewhere.path()));
        auto restore = qScopeGuard([&] {
            QDir::setCurrent(current);
            qputenv("ZAR_TEST_UNIT_HOME", previousHome);
        });
        QVERIFY(ConnectScriptSession());
        auto disconnect = qScopeGuard([this] { DisconnectScriptSession(); });
        QCOMPARE(window->Project()->SessionTargetFolder(), QStringLiteral("HOME/sessions/session_5"));
        const QString folder = unit->HomeFolder() + QStringLiteral("/sessions/session_5");
        const QByteArray whole = "<?xml version=\"1.0\"?>\n<Cfg Name=\"whole\"/>\n";
        QString writtenTo;
        const ScriptCmdReply reply = Transfer(QStringLiteral("p.dpf"), whole, &writtenTo);
        QVERIFY2(reply.code() == 0, qPrintable(reply.message()));
        // The caller is told the unit's own form of the path.
        QCOMPARE(writtenTo, QStringLiteral("HOME/sessions/session_5/p.dpf"));
        QCOMPARE(StandinFixture::ReadLocal(folder + QStringLiteral("/p.dpf")), whole);
        QCOMPARE(Listing(elsewhere.path()), QStringList());

        // A first part only: kept as a new file, refused over p.dpf.
        const auto cutOff = [](const QString& name, const QByteArray& part) {
            SceTransferProjectFile file;
            file.SetFileName(name);
            file.AppendContent(part);
            file.SetComplete(false);
            ScriptCmd cmd(Execute, QStringLiteral("project.transfer"), QString());
            cmd.setExtension(&file);
            ScriptCmdReply answer;
            chMain::Instance()->Handle(cmd, answer);
            return answer;
        };
        const ScriptCmdReply over = cutOff(QStringLiteral("p.dpf"), "<?xml");
        QVERIFY(over.code() != 0);
        QCOMPARE(over.message(), QStringLiteral("The transfer of project file '%1/p.dpf' broke off; the file there is kept.")
                                     .arg(folder));
        QCOMPARE(StandinFixture::ReadLocal(folder + QStringLiteral("/p.dpf")), whole);
        QCOMPARE(cutOff(QStringLiteral("q.dpf"), "<?xml").code(), 0);
        QCOMPARE(StandinFixture::ReadLocal(folder + QStringLiteral("/q.dpf")), QByteArray("<?xml"));
    }

    // The name comes from the caller: only a plain file name is written.
    void transferRefusesNamesWithAFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent folder") << "../escaped.dpf";
        QTest::newRow("absolute path") << "/tmp/escaped.dpf";
        QTest::newRow("sub folder") << "sub/escaped.dpf";
        QTest::newRow("backslash") << "sub\\escaped.dpf";
        QTest::newRow("drive") << "C:escaped.dpf";
        QTest::newRow("dot dot") << "..";
        QTest::newRow("dot") << ".";
        QTest::newRow("empty") << "";
    }
    void transferRefusesNamesWithAFolder()
    {
        QFETCH(QString, name);
        QTemporaryDir outer;
        const QString inner = outer.filePath(QStringLiteral("session"));
        QVERIFY(QDir().mkpath(inner));
        window->Project()->SetSessionTargetFolder(inner);
        auto restore = qScopeGuard([this] { window->Project()->SetSessionTargetFolder(QString()); });
        const ScriptCmdReply reply = Transfer(name, "<Cfg/>");
        QCOMPARE(reply.code(), -1);
        QVERIFY2(reply.message().contains(QStringLiteral("'%1'").arg(name)), qPrintable(reply.message()));
        QCOMPARE(Listing(inner), QStringList());
        QCOMPARE(Listing(outer.path()), QStringList{QStringLiteral("session")});
        QVERIFY(!QFile::exists(QStringLiteral("/tmp/escaped.dpf")));
    }

    void transferIntoAFolderThatCannotBeWritten()
    {
        QTemporaryDir outer;
        // (Tests run as any user, root included: a folder that does not
        // exist cannot be written by anybody.)
        const QString folder = outer.filePath(QStringLiteral("gone/session"));
        window->Project()->SetSessionTargetFolder(folder);
        auto restore = qScopeGuard([this] { window->Project()->SetSessionTargetFolder(QString()); });
        const ScriptCmdReply reply = Transfer(QStringLiteral("sent.dpf"), "<Cfg/>");
        QCOMPARE(reply.code(), int(0x80010001u));
        QVERIFY2(reply.message().startsWith(QStringLiteral("Failed to open project file '%1/sent.dpf' for write: the "
                                                           "folder '%1' cannot be written (")
                                                .arg(folder)),
                 qPrintable(reply.message()));
        QCOMPARE(Listing(outer.path()), QStringList());

        // Without a connected session there is no folder to write into.
        window->Project()->SetSessionTargetFolder(QString());
        QCOMPARE(Transfer(QStringLiteral("sent.dpf"), "<Cfg/>").code(), -1);
        QVERIFY(!QFile::exists(QStringLiteral("/sent.dpf")));
    }

    // The whole capture by script commands: the unit connection context
    // connects and sends the project, the capture-unit page's capture
    // control sets the form, configures and starts; the captured database
    // ends on the unit.
    void scriptedCaptureEndToEnd()
    {
        ClearIpState();
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("capture.dpf"));
        QVERIFY(WriteLocal(path,
                           "<?xml version=\"1.0\"?>\n<Cfg VendorName=\"AMD\" TargetPlatform=\"Drune\" Flow=\"0\"/>\n"));
        QCOMPARE(Cmd(Execute, QStringLiteral("project.open"), path).code(), 0);
        CfgDB* project = window->Project();
        CfgDBCaptureUnit* captureUnit = project->CoreInsertion()->CaptureUnits()->AddCaptureUnit(true);
        CfgDBProbesDictionary* dict = project->ProbesDictionary();
        captureUnit->DataGroupAt(0)->AddSignal(new CfgDBCaptureUnitSignal(dict->AddProbe(QStringLiteral("bus"), 8)));
        captureUnit->DataGroupAt(0)->AddSignal(
            new CfgDBCaptureUnitSignal(dict->AddProbe(QStringLiteral("counter"), 16), true, false));
        captureUnit->UpdateMaxGroupWidths();
        window->UpdateCfg(false);
        QCOMPARE(Cmd(Execute, QStringLiteral("project.save")).code(), 0);

        ScriptCmdReply reply = Cmd(Execute, QStringLiteral("drune.connect"),
                                   QStringLiteral("127.0.0.1 %1 %2").arg(ScriptUser, ScriptPassword));
        QVERIFY2(reply.code() == 0, qPrintable(reply.message()));
        reply = Cmd(Execute, QStringLiteral("drune.session.connect"), QString::number(SessionUuid));
        QVERIFY2(reply.code() == 0, qPrintable(reply.message()));
        QSignalSpy sent(DruneContext(), &chDruneConnectionBase::ProjectFileSent);
        reply = Cmd(Execute, QStringLiteral("drune.session.ip.connect"));
        QVERIFY2(reply.code() == 0, qPrintable(reply.message()));
        QCOMPARE(sent.count(), 1);
        QVERIFY(ZarTest::WaitFor(
            [this] { return Cmd(Execute, QStringLiteral("drune.session.ip.valid")).result() == "true"; }, 10000));

        auto* page = window->findChild<DesignDebugging*>();
        QVERIFY(page);
        DesignDebuggingSingleCaptureUnit* unitPage = page->Page(0);
        QVERIFY(unitPage);
        ScriptCmdHandler& control = *unitPage->CaptureSettings()->ScriptContext();
        QSignalSpy progress(window->Capture(), &CaptureControl::Progress);
        QSignalSpy log(window->Capture(), &CaptureControl::Log);
        QCOMPARE(Run(control, Set, QStringLiteral("capture_control.data.number_of_captures"), QStringLiteral("2"))
                     .code(),
                 0);
        QCOMPARE(Run(control, Execute, QStringLiteral("capture_control.configure")).result(),
                 QStringLiteral("Configured capture."));
        QCOMPARE(Run(control, Execute, QStringLiteral("capture_control.single")).result(),
                 QStringLiteral("Started capture."));
        QVERIFY2(ZarTest::WaitFor(
                     [&] {
                         return Run(control, Get, QStringLiteral("capture_control.status.status")).result() ==
                                QStringLiteral("Done");
                     },
                     30000),
                 qPrintable(unitPage->CaptureSettings()->StatusText()));
        QVERIFY2(log.isEmpty(), log.isEmpty() ? "" : qPrintable(log.first().at(0).toString()));
        QCOMPARE(Run(control, Get, QStringLiteral("capture_control.status.capture")).result(),
                 QStringLiteral("2 of 2"));
        const CaptureProgress done = progress.last().at(1).value<CaptureProgress>();
        QVERIFY(done.IsDone());
        bool exists = false;
        VERIFY_OK(window->Unit()->Exists(done.outputFolder + QStringLiteral("/cu0_dg0.sdf"), exists));
        QVERIFY(exists);
        QTRY_COMPARE_WITH_TIMEOUT(window->Capture()->Tracking()->WorkerCount(), 0, 5000);

        QCOMPARE(Cmd(Execute, QStringLiteral("drune.session.disconnect"), QString::number(SessionUuid)).code(), 0);
        QCOMPARE(Cmd(Execute, QStringLiteral("drune.disconnect")).code(), 0);
        Cmd(Execute, QStringLiteral("project.close"));
    }
};

ZAR_TEST(MainWindowScriptsTest)

#include "tst_mainwindowscripts.moc"
