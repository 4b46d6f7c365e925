// The unit connections panel against stand-in unit processes on loopback:
// its ticks, the units table with its filter, a unit that goes away, and
// a user who logs in and connects a session through the session menu,
// with the panel refreshed through the UI command handler.

#include "AdminFixture.h"

#include "admin/AdminClientUi.h"
#include "common/AppKeys.h"
#include "common/AppState.h"
#include "admin/ConnectionContextMenus.h"
#include "admin/DruneConnectionUi.h"
#include "admin/ProjectFileWidget.h"
#include "common/ZarTableWidget.h"
#include "unitclient/DcCmdHandlers.h"
#include "unitclient/DruneConnection.h"

#include <QCheckBox>
#include <QTemporaryDir>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>

using namespace AdminFixture;

namespace {

ZarTableWidget* Table(const DruneConnectionUi& panel, const char* name)
{
    return panel.findChild<ZarTableWidget*>(QString::fromLatin1(name));
}

QString Cell(const ZarTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

QString Icon(const ZarTableWidget* table, int row, int column)
{
    const QWidget* widget = table->cellWidget(row, column);
    return widget ? widget->property("icon").toString() : QString();
}

QString IconTip(const ZarTableWidget* table, int row, int column)
{
    const QWidget* widget = table->cellWidget(row, column);
    return widget ? widget->toolTip() : QString();
}

// Asks the panel to refresh the way the unit client does after a login or
// a session change: a command through the engine that no handler takes.
ZarRes Refresh(DruneIntf& intf, DcCfgLink* link)
{
    auto* refresh = new DcCmdDruneConnection(ZarCmd::GuiThread);
    refresh->updateUi = true;
    refresh->link = link;
    return Send(intf, refresh);
}

}  // namespace

class DruneConnectionUiTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // No unit known: the first tick detects, and then every 3000 ms.
    void emptyConfigurationDetects()
    {
        DruneIntf intf(false, nullptr);
        const QString folder = ZarTest::ScratchDir() + QStringLiteral("/panel-empty");
        intf.Client()->LoadCfg(folder + QStringLiteral("/DruneClient.cfg"));
        DruneConnectionUi panel;
        QTimer* timer = panel.UpdateStateTimer();
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 1000);
        // Without a client the ticks do nothing.
        panel.UpdateDruneState();
        QCOMPARE(panel.DetectionCount(), 0);

        panel.SetSessionContext(intf.Client());
        QVERIFY(ZarTest::WaitFor([&] { return panel.DetectionCount() == 1; }, 5000));
        QCOMPARE(timer->interval(), 3000);
        QVERIFY(timer->isActive());
        QCOMPARE(Table(panel, "drunes_tableWidget")->rowCount(), 0);
        QVERIFY(panel.SessionText().isEmpty());

        // Unchecking "Auto Detect Drunes" stops the ticks, checking restarts them.
        auto* autoDetect = panel.findChild<QCheckBox*>(QStringLiteral("autoDetectDrunes_checkBox"));
        autoDetect->setChecked(false);
        QVERIFY(!timer->isActive());
        autoDetect->setChecked(true);
        QVERIFY(timer->isActive());
    }

    // A reachable unit: ticks every 1000 ms refresh the State column and
    // no longer detect; the filter hides a card that is not accessible.
    void reachableUnitRefreshes()
    {
        Bench bench;
        QVERIFY(bench.Start(QStringLiteral("panel-reachable")));
        DruneConnectionUi panel;
        panel.UpdateStateTimer()->stop();
        panel.SetSessionContext(bench.Client());
        ZarTableWidget* units = Table(panel, "drunes_tableWidget");
        QCOMPARE(units->rowCount(), 1);
        QCOMPARE(Cell(units, 0, 4), QStringLiteral("127.0.0.1"));
        QCOMPARE(Icon(units, 0, 5), QStringLiteral(":/ZarBaseIcons/resources/icons/circle-32-green.png"));
        QCOMPARE(IconTip(units, 0, 5), QStringLiteral("Online."));
        QCOMPARE(Icon(units, 0, 6), QStringLiteral(":/ZarBaseIcons/resources/icons/circle-32-red.png"));
        QCOMPARE(Cell(units, 0, 7), QStringLiteral("-"));
        QCOMPARE(Icon(units, 0, 8), QStringLiteral(":/ZarBaseIcons/resources/icons/gear.png"));

        panel.UpdateDruneState();
        QCOMPARE(panel.UpdateStateTimer()->interval(), 1000);
        QCOMPARE(panel.DetectionCount(), 0);
        QCOMPARE(Cell(units, 0, 2), QStringLiteral("The Drune is up and running."));
        QCOMPARE(Cell(units, 0, 0), bench.Unit()->name);
        QVERIFY(panel.IsUpAndRunning(bench.link));

        // Online but not accessible: no row while filtered, an orange one
        // without the filter.
        bench.link->nic->accessible = false;
        panel.SetSessionContext(bench.Client());
        QCOMPARE(units->rowCount(), 0);
        panel.findChild<QCheckBox*>(QStringLiteral("onlyShowAccessibleDrunes_checkBox"))->setChecked(false);
        QCOMPARE(units->rowCount(), 1);
        QCOMPARE(Icon(units, 0, 5), QStringLiteral(":/ZarBaseIcons/resources/icons/circle-32-orange.png"));
        QCOMPARE(IconTip(units, 0, 5), QStringLiteral("Online but not accessible."));
        // Nothing reachable: the tick detects again, which finds the card.
        panel.UpdateDruneState();
        QCOMPARE(panel.DetectionCount(), 1);
        QCOMPARE(panel.UpdateStateTimer()->interval(), 3000);
        QVERIFY(bench.link->nic->accessible);
    }

    // A unit that the state query finds gone: red and "?" without the
    // filter, no row with it.
    void unitGone()
    {
        Bench bench;
        QVERIFY(bench.Start(QStringLiteral("panel-gone")));
        DruneConnectionUi panel;
        panel.UpdateStateTimer()->stop();
        panel.SetSessionContext(bench.Client());
        panel.findChild<QCheckBox*>(QStringLiteral("onlyShowAccessibleDrunes_checkBox"))->setChecked(false);
        ZarTableWidget* units = Table(panel, "drunes_tableWidget");
        QCOMPARE(units->rowCount(), 1);
        bench.unit->Kill();
        panel.UpdateServerState(bench.link);
        QCOMPARE(units->rowCount(), 1);
        QCOMPARE(Cell(units, 0, 2), QStringLiteral("?"));
        QCOMPARE(Icon(units, 0, 5), QStringLiteral(":/ZarBaseIcons/resources/icons/circle-32-red.png"));
        QCOMPARE(IconTip(units, 0, 5), QStringLiteral("Not online, or not detectable."));
        QVERIFY(!bench.link->nic->online);

        panel.findChild<QCheckBox*>(QStringLiteral("onlyShowAccessibleDrunes_checkBox"))->setChecked(true);
        QCOMPARE(units->rowCount(), 0);
    }

    // Login, then the session menu connects and disconnects the session;
    // the UI command handler brings each refresh to the panel.
    void sessionThroughMenu()
    {
        Bench bench;
        QVERIFY(bench.Start(QStringLiteral("panel-session")));
        CmdHandlerUi handler;
        bench.intf->AddCmdHandler(&handler);
        DruneConnectionUi panel;
        panel.UpdateStateTimer()->stop();
        connect(&panel, &DruneConnectionUi::DcCmdSignal, bench.intf.get(), &DruneIntf::DcCmdSlot);
        handler.SetConnectionDialog(&panel);
        panel.SetSessionContext(bench.Client());
        panel.SetProjectFilePath(QStringLiteral("/projects/bench.dpf"));
        ZarTableWidget* units = Table(panel, "drunes_tableWidget");
        ZarTableWidget* sessions = Table(panel, "druneSessions_tableWidget");
        ZarTableWidget* logicalUnits = Table(panel, "logicalUnits_tableWidget");
        QCOMPARE(sessions->rowCount(), 0);

        QVERIFY(bench.Login());
        VERIFY_OK(Refresh(*bench.intf, bench.link));
        QCOMPARE(panel.SessionText(), bench.Unit()->serialNumber);
        QCOMPARE(Icon(units, 0, 6), QStringLiteral(":/ZarBaseIcons/resources/icons/circle-32-green.png"));
        QVERIFY(Cell(units, 0, 4).startsWith(QStringLiteral("127.0.0.1:")));
        QCOMPARE(sessions->rowCount(), 1);
        QCOMPARE(Cell(sessions, 0, 0), QStringLiteral("7"));
        QCOMPARE(Cell(sessions, 0, 1), QStringLiteral("Bench"));
        QCOMPARE(Cell(sessions, 0, 2), QStringLiteral("2"));
        QCOMPARE(Cell(sessions, 0, 3), QStringLiteral("3"));
        QCOMPARE(Cell(sessions, 0, 6), QStringLiteral("Session ready to be used."));
        QCOMPARE(Icon(sessions, 0, 4), QStringLiteral(":/ZarBaseIcons/resources/icons/circle-32-green.png"));
        QCOMPARE(Icon(sessions, 0, 5), QStringLiteral(":/ZarBaseIcons/resources/icons/circle-32-red.png"));
        // The first session row is applied as clicked: its logical unit shows.
        QCOMPARE(bench.link->sessionId, 7u);
        QCOMPARE(logicalUnits->rowCount(), 1);
        QCOMPARE(Cell(logicalUnits, 0, 0), QStringLiteral("70"));
        QCOMPARE(Cell(logicalUnits, 0, 2), QStringLiteral("2048"));
        QCOMPARE(Cell(logicalUnits, 0, 3), QStringLiteral("2"));
        QCOMPARE(Cell(logicalUnits, 0, 4), QStringLiteral("2"));
        QCOMPARE(Cell(logicalUnits, 0, 5), QStringLiteral("3"));
        auto* file = qobject_cast<ProjectFileWidget*>(logicalUnits->cellWidget(0, 6));
        QVERIFY(file);
        QCOMPARE(file->FileName(), QStringLiteral("/projects/bench.dpf"));
        // One logical unit: the panel's project file, no choice.
        QVERIFY(!file->SelectButton());

        // The gear of the session row opens the menu; the user connects.
        ModalAnswerer answerer;
        int chosen = SessionContextMenu::ConnectSession;
        answerer.On(QStringLiteral("SessionContextMenu"), [&](QWidget* w) {
            auto* menu = static_cast<SessionContextMenu*>(w);
            QAction* action = menu->ActionOf(chosen);
            menu->close();
            if (action->isEnabled())
                action->trigger();
        });
        panel.SessionsTableWidgetClicked(sessions->model()->index(0, DruneConnectionUi::SessionGearColumn));
        QVERIFY(ZarTest::WaitFor([&] { return Cell(sessions, 0, 6).startsWith(QStringLiteral("User")); }));
        QCOMPARE(Cell(sessions, 0, 6), QStringLiteral("User alice is connected from this client."));
        QCOMPARE(Icon(sessions, 0, 4), QStringLiteral(":/ZarBaseIcons/resources/icons/circle-32-red.png"));
        QCOMPARE(Icon(sessions, 0, 5), QStringLiteral(":/ZarBaseIcons/resources/icons/circle-32-green.png"));
        QVERIFY(bench.link->sessionConnected);
        QCOMPARE(Cell(units, 0, 7), QStringLiteral("7"));

        // In use by this client: the menu offers only the disconnect.
        chosen = SessionContextMenu::DisconnectSession;
        panel.SessionsTableWidgetClicked(sessions->model()->index(0, DruneConnectionUi::SessionGearColumn));
        QVERIFY(ZarTest::WaitFor([&] { return !bench.link->sessionConnected; }));
        QVERIFY(ZarTest::WaitFor(
            [&] { return Cell(sessions, 0, 6) == QLatin1String("Session ready to be used."); }));
        QCOMPARE(answerer.Classes(),
                 (QStringList{QStringLiteral("SessionContextMenu"), QStringLiteral("SessionContextMenu")}));
        QVERIFY(!panel.SessionReconnected());
        handler.SetConnectionDialog(nullptr);
        bench.intf->RemoveCmdHandler(&handler);
    }

    // As a user meets it: Add Drune opens the add-unit dialog, the unit
    // appears and is detected; its gear offers "Connect to Drune", whose
    // login dialog logs the user in, and the panel lists the sessions.
    void addAndLogIn()
    {
        auto unit = StandinFixture::Start(QStringLiteral("panel-user"), ClientFixture::Config());
        QVERIFY(unit);
        DruneIntf intf(false, nullptr);
        Isolate(intf.Client(), *unit, QStringLiteral("panel-user"));
        AdminClientUi::Install();
        CmdHandlerUi handler;
        intf.AddCmdHandler(&handler);
        DruneConnectionUi panel;
        panel.UpdateStateTimer()->stop();
        connect(&panel, &DruneConnectionUi::DcCmdSignal, &intf, &DruneIntf::DcCmdSlot);
        handler.SetConnectionDialog(&panel);
        panel.SetSessionContext(intf.Client());
        ZarTableWidget* units = Table(panel, "drunes_tableWidget");
        ZarTableWidget* sessions = Table(panel, "druneSessions_tableWidget");

        ModalAnswerer answerer;
        answerer.On(QStringLiteral("DruneAddDialog"), [](QWidget* w) {
            QTest::keyClicks(w->findChild<QLineEdit*>(QStringLiteral("ipAddress_lineEdit")),
                             QStringLiteral("127.0.0.1"));
            w->findChild<QPushButton*>(QStringLiteral("add_pushButton"))->click();
        });
        answerer.On(QStringLiteral("DruneConnectionContextMenu"), [](QWidget* w) {
            auto* menu = static_cast<DruneConnectionContextMenu*>(w);
            QAction* connectDrune = menu->ActionOf(DruneConnectionContextMenu::ConnectDrune);
            menu->close();
            QVERIFY(connectDrune->isEnabled());
            connectDrune->trigger();
        });
        answerer.On(QStringLiteral("DruneConnectionDialog"), [](QWidget* w) {
            w->findChild<QComboBox*>(QStringLiteral("userName_comboBox"))->setCurrentText(UserName);
            QTest::keyClicks(w->findChild<QLineEdit*>(QStringLiteral("password_lineEdit")), UserPassword);
            w->findChild<QPushButton*>(QStringLiteral("ok_pushButton"))->click();
        });

        panel.findChild<QPushButton*>(QStringLiteral("addDrune_pushButton"))->click();
        QVERIFY(ZarTest::WaitFor([&] { return units->rowCount() == 1; }));
        QVERIFY(ZarTest::WaitFor([&] { return !panel.IsDetecting() && panel.DetectionCount() >= 1; }));
        DcCfgLink* link = panel.VisibleLinks().value(0);
        QVERIFY(link && link->nic->online && link->nic->accessible);

        panel.DrunesTableWidgetClicked(units->model()->index(0, DruneConnectionUi::DruneGearColumn));
        QVERIFY(ZarTest::WaitFor([&] { return sessions->rowCount() == 1; }));
        QVERIFY(link->userConnected);
        QCOMPARE(link->userName, UserName);
        QCOMPARE(Cell(sessions, 0, 1), QStringLiteral("Bench"));
        QCOMPARE(answerer.Classes(), (QStringList{QStringLiteral("DruneAddDialog"),
                                                  QStringLiteral("DruneConnectionContextMenu"),
                                                  QStringLiteral("DruneConnectionDialog")}));
        // The unit's accounts were read after the login.
        QVERIFY(ZarTest::WaitFor([&] { return !link->Drune()->users.isEmpty(); }));

        // Logging out through the menu empties the sessions table.
        answerer.On(QStringLiteral("DruneConnectionContextMenu"), [](QWidget* w) {
            auto* menu = static_cast<DruneConnectionContextMenu*>(w);
            QAction* disconnect = menu->ActionOf(DruneConnectionContextMenu::DisconnectDrune);
            menu->close();
            QVERIFY(disconnect->isEnabled());
            disconnect->trigger();
        });
        panel.DrunesTableWidgetClicked(units->model()->index(0, DruneConnectionUi::DruneGearColumn));
        QVERIFY(ZarTest::WaitFor([&] { return !link->userConnected && sessions->rowCount() == 0; }));
        handler.SetConnectionDialog(nullptr);
        intf.RemoveCmdHandler(&handler);
        DruneClient::SetUi(nullptr);
    }

    // Two logical units: each row offers "select"; only a unit without a
    // file of its own takes the panel's file, and what the user chose for
    // each is what the connection sends to it when the dialog closes.
    void projectFilePerLogicalUnit()
    {
        QJsonObject config = ClientFixture::Config();
        QJsonArray sessionList = config.value(QStringLiteral("sessions")).toArray();
        QJsonObject session = sessionList.at(0).toObject();
        QJsonArray unitList = session.value(QStringLiteral("logicalUnits")).toArray();
        QJsonObject second = unitList.at(0).toObject();
        second[QStringLiteral("uuid")] = 71;
        second[QStringLiteral("name")] = QStringLiteral("LU B");
        second[QStringLiteral("connectors")] = QJsonArray{QJsonArray{4, 1}, QJsonArray{4, 2}};
        unitList.append(second);
        session[QStringLiteral("logicalUnits")] = unitList;
        sessionList[0] = session;
        config[QStringLiteral("sessions")] = sessionList;
        Bench bench;
        QVERIFY(bench.Start(QStringLiteral("panel-files"), config));
        QVERIFY(bench.Login());
        VERIFY_OK(ConnectSession(*bench.intf, bench.link, SessionUuid));

        QTemporaryDir folder;
        const QString first = folder.filePath(QStringLiteral("first.dpf"));
        const QString chosen = folder.filePath(QStringLiteral("chosen.dpf"));
        for (const QString& path : {first, chosen})
            QVERIFY(WriteLocal(path, "<?xml version=\"1.0\"?>\n<Cfg VendorName=\"AMD\" TargetPlatform=\"Drune\" Flow=\"0\"/>\n"));
        AppState::Instance()->setValue(AppKey::ProjectFilePath, first);

        AdminClientUi::Install();
        QWidget window;
        ModalAnswerer answerer;
        QStringList seenFiles;
        QStringList selectable;
        int attempts = 0;
        QString secondSlot;
        answerer.On(QStringLiteral("DruneConnectionUiDialog"), [&](QWidget* w) {
            auto* dialog = static_cast<DruneConnectionUiDialog*>(w);
            ZarTableWidget* logicalUnits = dialog->findChild<ZarTableWidget*>(QStringLiteral("logicalUnits_tableWidget"));
            // The detection that showing starts selects the session in use;
            // it runs below this call, so the dialog is looked at again later.
            if (dialog->Panel()->DetectionCount() == 0 && ++attempts < 2000) {
                answerer.Retry();
                return;
            }
            // Looked at after the dialog closed: a failed check here would
            // leave it open.
            secondSlot = Cell(logicalUnits, 1, 4);
            for (int row = 0; row < logicalUnits->rowCount(); ++row) {
                auto* file = qobject_cast<ProjectFileWidget*>(logicalUnits->cellWidget(row, 6));
                seenFiles << file->FileName();
                selectable << QString::number(file->SelectButton() != nullptr);
            }
            // The user picks another file for the second unit.
            if (auto* file = qobject_cast<ProjectFileWidget*>(logicalUnits->cellWidget(1, 6))) {
                file->SetFileName(chosen);
                Q_EMIT file->ProjectFileChanged(71, chosen);
            }
            dialog->findChild<QPushButton*>(QStringLiteral("close_pushButton"))->click();
        });
        QStringList logged;
        {
            DruneConnection connection(nullptr, bench.intf.get(), &window);
            connect(&connection, &DruneConnection::Log, this,
                    [&](QString text, ZarLog::MessageType, bool) { logged << text; });
            QCOMPARE(connection.Run(true), 0u);
        }
        // The unit now names its own copies; opening the dialog again sends
        // this computer's file, never a unit path.
        answerer.On(QStringLiteral("DruneConnectionUiDialog"), [&](QWidget* w) {
            auto* dialog = static_cast<DruneConnectionUiDialog*>(w);
            if (dialog->Panel()->DetectionCount() == 0 && ++attempts < 4000) {
                answerer.Retry();
                return;
            }
            dialog->reject();
        });
        quint32 again = 1;
        {
            DruneConnection connection(nullptr, bench.intf.get(), &window);
            again = connection.Run(true);
        }
        QCOMPARE(again, 0u);
        DruneClient::SetUi(nullptr);
        AppState::Instance()->setValue(AppKey::ProjectFilePath, QString());
        QCOMPARE(seenFiles, (QStringList{first, first}));
        // Two (slot, connector) pairs: no single slot to show.
        QCOMPARE(secondSlot, QStringLiteral("?"));
        QCOMPARE(selectable, (QStringList{QStringLiteral("1"), QStringLiteral("1")}));
        const QString projects = bench.unit->HomeFolder() + QStringLiteral("/projects/session_7");
        QVERIFY2(QFileInfo::exists(projects + QStringLiteral("/lu_70/first.dpf")), qPrintable(logged.join('\n')));
        QVERIFY2(QFileInfo::exists(projects + QStringLiteral("/lu_71/chosen.dpf")), qPrintable(logged.join('\n')));
        QVERIFY(logged.contains(QStringLiteral("Sent project file %1 to Drune with serial number %2 for session 7, "
                                               "logical unit 71.")
                                    .arg(chosen, bench.Unit()->serialNumber)));
    }

    // The unit connection flow of the main window: the connection object
    // makes the dialog at once, so that the UI command handler can reach
    // its panel, and runs it modally.
    void connectionRunsDialog()
    {
        Bench bench;
        QVERIFY(bench.Start(QStringLiteral("panel-dialog")));
        AdminClientUi::Install();
        QWidget window;
        ModalAnswerer answerer;
        int rowsSeen = -1;
        answerer.On(QStringLiteral("DruneConnectionUiDialog"), [&](QWidget* w) {
            auto* dialog = static_cast<DruneConnectionUiDialog*>(w);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Connect to Zarnith Drune"));
            rowsSeen = dialog->findChild<ZarTableWidget*>(QStringLiteral("drunes_tableWidget"))->rowCount();
            dialog->findChild<QPushButton*>(QStringLiteral("close_pushButton"))->click();
        });
        {
            DruneConnection connection(nullptr, bench.intf.get(), &window);
            QVERIFY(qobject_cast<DruneConnectionUi*>(connection.ConnectionDialog()));
            // Closed without a session: no failure.
            QCOMPARE(connection.Run(true), 0u);
        }
        QCOMPARE(answerer.Classes(), QStringList{QStringLiteral("DruneConnectionUiDialog")});
        QCOMPARE(rowsSeen, 1);
        // Without a parent widget (scripts) there is no dialog.
        DruneConnection script(nullptr, bench.intf.get(), nullptr);
        QVERIFY(!script.ConnectionDialog());
        DruneClient::SetUi(nullptr);
    }
};

ZAR_TEST(DruneConnectionUiTest)
#include "tst_druneconnectionui.moc"
