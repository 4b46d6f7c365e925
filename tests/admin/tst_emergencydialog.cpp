// The recovery dialog against stand-in units on loopback: detection over
// the maintenance service, a restart with administrator credentials, a
// unit whose ping answers wrongly, a cancelled login, and a unit added
// while the dialog is open.

#include "AdminFixture.h"

#include "admin/EmergencyDialog.h"
#include "common/ZarLogWidget.h"
#include "common/ZarTableWidget.h"
#include "unitclient/DcCmdHandlers.h"

#include <QLineEdit>
#include <QTcpServer>

using namespace AdminFixture;

namespace {

ZarTableWidget* Table(const EmergencyDialog& dialog)
{
    return dialog.findChild<ZarTableWidget*>(QStringLiteral("drunes_tableWidget"));
}

QString Notes(const EmergencyDialog& dialog, int row)
{
    const QTableWidgetItem* item = Table(dialog)->item(row, EmergencyDialog::NotesColumn);
    return item ? item->text() : QString();
}

QPushButton* Button(const EmergencyDialog& dialog, const char* name)
{
    return dialog.findChild<QPushButton*>(QString::fromLatin1(name));
}

QStringList Buttons(const EmergencyDialog& dialog)
{
    QStringList enabled;
    for (const char* name : {"restart_pushButton", "reboot_pushButton", "shutdown_pushButton"})
        if (Button(dialog, name)->isEnabled())
            enabled << QString::fromLatin1(name);
    return enabled;
}

// Fills the login with the administrator's credentials and executes.
void LoginAsAdmin(QWidget* w)
{
    w->findChild<QLineEdit*>(QStringLiteral("userName_lineEdit"))->setText(AdminName);
    w->findChild<QLineEdit*>(QStringLiteral("password_lineEdit"))->setText(AdminPassword);
    w->findChild<QPushButton*>(QStringLiteral("execute_pushButton"))->click();
}

// A loopback port where nothing listens.
quint16 ClosedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

const QStringList AllActions{QStringLiteral("restart_pushButton"), QStringLiteral("reboot_pushButton"),
                             QStringLiteral("shutdown_pushButton")};

}  // namespace

class EmergencyDialogTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Showing detects; a found unit enables the actions, and a restart runs
    // with the login given: the unit sees exactly one software restart
    // request with delay 3, the digest of the password and a login.
    void detectAndRestart()
    {
        Bench bench;
        QVERIFY(bench.Start(QStringLiteral("recovery-restart")));
        EmergencyDialog dialog(bench.Client());
        QStringList logged;
        connect(&dialog, &AdminDialog::Log, this, [&](QString text, ZarLog::MessageType, bool) { logged << text; });
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Drune Recovery"));
        QCOMPARE(Table(dialog)->rowCount(), 1);
        // Refilling clears the notes and the card's online flag.
        QVERIFY(Notes(dialog, 0).isEmpty());
        QVERIFY(!bench.link->nic->online);
        QVERIFY(Buttons(dialog).isEmpty());

        dialog.show();
        QVERIFY(ZarTest::WaitFor([&] { return logged.contains(QStringLiteral("Scan finished.")); }));
        QCOMPARE(Notes(dialog, 0), QStringLiteral("Found"));
        QVERIFY(bench.link->nic->online);
        QCOMPARE(Buttons(dialog), AllActions);
        const int scanning = logged.indexOf(QStringLiteral("Scanning network for known Drunes..."));
        QVERIFY(scanning >= 0 && scanning < logged.indexOf(QStringLiteral("Scan finished.")));
        const QWidget* online = Table(dialog)->cellWidget(0, EmergencyDialog::OnlineColumn);
        QCOMPARE(online->toolTip(), QStringLiteral("Online."));

        ModalAnswerer answerer;
        answerer.Ignore(&dialog);
        answerer.answer = QMessageBox::Yes;
        answerer.On(QStringLiteral("EmergencyLogin"), LoginAsAdmin);
        Button(dialog, "restart_pushButton")->click();
        QCOMPARE(answerer.Classes(), (QStringList{QStringLiteral("QMessageBox"), QStringLiteral("EmergencyLogin"),
                                                  QStringLiteral("QMessageBox")}));
        const QString name = Table(dialog)->item(0, EmergencyDialog::NameColumn)->text();
        QCOMPARE(answerer.seen.at(0).title, QStringLiteral("Restart Drune Software"));
        QCOMPARE(answerer.seen.at(0).text,
                 QStringLiteral("Are you sure you want to restart the software on Drune '%1'?\n\nAll running jobs "
                                "will be cancelled and all clients will be disconnected.")
                     .arg(name));
        QCOMPARE(answerer.seen.at(2).text,
                 QStringLiteral("Successfully restarted the Drune software on Drune '%1'.").arg(name));
        QVERIFY(dialog.isVisible());
        QCOMPARE(Buttons(dialog), AllActions);

        const QString unitLog = QString::fromUtf8(ReadLocal(bench.unit->LogFile()));
        QCOMPARE(unitLog.count(QStringLiteral("Restart request from")), 1);
        QVERIFY2(unitLog.contains(QStringLiteral("Restart request from 'admin': stopServerSw 0, restartServerSw 1, "
                                                 "reboot 0, shutdown 0, delay 3, force 0, requiresLogin 1.")),
                 qPrintable(unitLog));
    }

    // A unit whose ping answers with another identifier: the restart fails
    // at the ping, in a critical box and as a Critical error line.
    void wrongPong()
    {
        Bench bench;
        QJsonObject config = ClientFixture::Config();
        config[QStringLiteral("pongOffset")] = 1;
        QVERIFY(bench.Start(QStringLiteral("recovery-pong"), config));
        EmergencyDialog dialog(bench.Client());
        QList<QPair<QString, ZarLog::MessageType>> logged;
        connect(&dialog, &AdminDialog::Log, this,
                [&](QString text, ZarLog::MessageType type, bool) { logged.append({text, type}); });
        dialog.on_detectDrunes_pushButton_clicked();
        // The ping that does not echo finds nothing.
        QCOMPARE(Notes(dialog, 0), QStringLiteral("Not found"));
        QVERIFY(Buttons(dialog).isEmpty());

        ModalAnswerer answerer;
        answerer.answer = QMessageBox::Yes;
        answerer.On(QStringLiteral("EmergencyLogin"), LoginAsAdmin);
        dialog.on_restart_pushButton_clicked();
        const QString failure = QStringLiteral("Failed to ping the Drune. (ERROR : 0x90010004)");
        QCOMPARE(answerer.Classes(), (QStringList{QStringLiteral("QMessageBox"), QStringLiteral("EmergencyLogin"),
                                                  QStringLiteral("QMessageBox")}));
        QCOMPARE(answerer.seen.at(2).text, failure);
        QVERIFY(logged.contains(qMakePair(failure, ZarLog::CriticalError)));
        QVERIFY(dialog.findChild<ZarLogWidget*>()->toPlainText().contains(failure));
        QCOMPARE(QString::fromUtf8(ReadLocal(bench.unit->LogFile())).count(QStringLiteral("Restart request")), 0);
    }

    // Cancelling the login shows nothing and leaves every control as it was.
    void cancelledLogin()
    {
        Bench bench;
        QVERIFY(bench.Start(QStringLiteral("recovery-cancel")));
        EmergencyDialog dialog(bench.Client());
        dialog.on_detectDrunes_pushButton_clicked();
        QCOMPARE(Buttons(dialog), AllActions);
        ModalAnswerer answerer;
        answerer.answer = QMessageBox::Yes;
        answerer.On(QStringLiteral("EmergencyLogin"), [](QWidget* w) {
            w->findChild<QPushButton*>(QStringLiteral("cancel_pushButton"))->click();
        });
        Button(dialog, "reboot_pushButton")->click();
        QCOMPARE(answerer.Classes(), (QStringList{QStringLiteral("QMessageBox"), QStringLiteral("EmergencyLogin")}));
        QCOMPARE(answerer.seen.at(0).title, QStringLiteral("Reboot Drune"));
        QCOMPARE(Buttons(dialog), AllActions);
        QVERIFY(Button(dialog, "addDrune_pushButton")->isEnabled());
        QCOMPARE(QString::fromUtf8(ReadLocal(bench.unit->LogFile())).count(QStringLiteral("Restart request")), 0);

        // Answering No ends the action before the login.
        answerer.answer = QMessageBox::No;
        Button(dialog, "shutdown_pushButton")->click();
        QCOMPARE(answerer.Classes().size(), 3);
        QCOMPARE(answerer.seen.at(2).title, QStringLiteral("Shutdown Drune"));
    }

    // No maintenance service: "Not found" and no action.
    void nothingAnswers()
    {
        Bench bench;
        QVERIFY(bench.Start(QStringLiteral("recovery-none")));
        DcLinkSettings settings = bench.Client()->LinkSettings();
        settings.maintenancePort = ClosedPort();
        bench.Client()->SetLinkSettings(settings);
        EmergencyDialog dialog(bench.Client());
        dialog.on_detectDrunes_pushButton_clicked();
        QCOMPARE(Notes(dialog, 0), QStringLiteral("Not found"));
        Table(dialog)->setCurrentCell(0, 1);
        QVERIFY(Buttons(dialog).isEmpty());
        const QWidget* online = Table(dialog)->cellWidget(0, EmergencyDialog::OnlineColumn);
        QCOMPARE(online->toolTip(), QStringLiteral("Not online, or not detectable."));
    }

    // Remove Drune asks first; on Yes the link leaves the configuration
    // and the list.
    void removeUnit()
    {
        Bench bench;
        QVERIFY(bench.Start(QStringLiteral("recovery-remove")));
        CmdHandlerUi handler;
        bench.intf->AddCmdHandler(&handler);
        EmergencyDialog dialog(bench.Client());
        connect(&dialog, &AdminDialog::DcCmdSignal, bench.intf.get(), &DruneIntf::DcCmdSlot);
        handler.SetEmergencyDialog(&dialog);
        QCOMPARE(Table(dialog)->rowCount(), 1);
        const QString name = bench.Unit()->name;
        ModalAnswerer answerer;
        answerer.answer = QMessageBox::Yes;
        Button(dialog, "removeDrune_pushButton")->click();
        QVERIFY(ZarTest::WaitFor([&] { return Table(dialog)->rowCount() == 0; }));
        QCOMPARE(answerer.Texts(),
                 QStringList{QStringLiteral("Remove connection to Drune '%1' on IP address 127.0.0.1 ?").arg(name)});
        QVERIFY(bench.Client()->Cfg()->Links().isEmpty());
        handler.SetEmergencyDialog(nullptr);
        bench.intf->RemoveCmdHandler(&handler);
    }

    // A unit added while the dialog is open shows up and is detected at
    // once: the unit client announces it to the registered dialog.
    void addedUnitIsDetected()
    {
        auto unit = StandinFixture::Start(QStringLiteral("recovery-add"), ClientFixture::Config());
        QVERIFY(unit);
        DruneIntf intf(false, nullptr);
        Isolate(intf.Client(), *unit, QStringLiteral("recovery-add"));
        CmdHandlerUi handler;
        intf.AddCmdHandler(&handler);
        EmergencyDialog dialog(intf.Client());
        handler.SetEmergencyDialog(&dialog);
        QCOMPARE(Table(dialog)->rowCount(), 0);
        auto* add = new DcCmdDruneAddRemove(ZarCmd::AnyThread);
        add->addDrune = true;
        add->address = Loopback();
        VERIFY_OK(Send(intf, add));
        QVERIFY(ZarTest::WaitFor([&] { return Table(dialog)->rowCount() == 1 && Notes(dialog, 0) == "Found"; }));
        handler.SetEmergencyDialog(nullptr);
        intf.RemoveCmdHandler(&handler);
    }
};

ZAR_TEST(EmergencyDialogTest)
#include "tst_emergencydialog.moc"
