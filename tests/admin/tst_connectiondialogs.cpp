// The small widgets of the connection panel without a unit: the unit and
// session context menus, the project file cell, the add-unit dialog and the
// login dialog, each checked through what it offers and what it emits.

#include "ZarTest.h"

#include "admin/ConnectionContextMenus.h"
#include "admin/DruneAddDialog.h"
#include "admin/DruneConnectionDialog.h"
#include "admin/ProjectFileWidget.h"
#include "common/ZarLineEdits.h"
#include "unitclient/DcCfg.h"
#include "unitclient/DcCmd.h"
#include "unitclient/DcUserAccounts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include <memory>

namespace {

// Collects the commands a widget emits; they are deleted with it.
struct Commands
{
    ~Commands() { qDeleteAll(list); }
    void Take(DcCmd* cmd) { list << cmd; }
    QList<DcCmd*> list;
};

// One unit with one card and one link.
struct Unit
{
    Unit()
    {
        drune.name = QStringLiteral("bench");
        drune.serialNumber = QStringLiteral("SN-1");
        nic = new DcCfgNic(&drune);
        nic->address = QHostAddress(QStringLiteral("127.0.0.1"));
        drune.AddNic(nic);
        link = new DcCfgLink(nic);
        nic->AddLink(link);
    }
    DcCfgDrune drune;
    DcCfgNic* nic;
    DcCfgLink* link;
};

QStringList EnabledTexts(const QMenu& menu)
{
    QStringList texts;
    for (QAction* action : menu.actions())
        if (!action->isSeparator() && action->isEnabled())
            texts << action->text();
    return texts;
}

}  // namespace

class ConnectionDialogsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void unitMenu_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("accessible");
        QTest::addColumn<bool>("userConnected");
        QTest::addColumn<bool>("upAndRunning");
        QTest::addColumn<QStringList>("enabled");
        QTest::newRow("reachable unit, no user")
            << true << true << false << true
            << QStringList{QStringLiteral("Connect to Drune"), QStringLiteral("Remove Drune connection")};
        QTest::newRow("not up and running: no connect")
            << true << true << false << false << QStringList{QStringLiteral("Remove Drune connection")};
        QTest::newRow("online but not accessible: only remove")
            << true << false << false << true << QStringList{QStringLiteral("Remove Drune connection")};
        QTest::newRow("offline: only remove")
            << false << false << false << true << QStringList{QStringLiteral("Remove Drune connection")};
        QTest::newRow("user logged in: only disconnect")
            << true << true << true << true << QStringList{QStringLiteral("Disconnect from Drune")};
    }
    void unitMenu()
    {
        QFETCH(bool, online);
        QFETCH(bool, accessible);
        QFETCH(bool, userConnected);
        QFETCH(bool, upAndRunning);
        QFETCH(QStringList, enabled);
        Unit unit;
        unit.nic->online = online;
        unit.nic->accessible = accessible;
        unit.link->userConnected = userConnected;
        DruneConnectionContextMenu menu(unit.link, upAndRunning);
        QCOMPARE(EnabledTexts(menu), enabled);
    }

    // What each entry of the unit menu sends, in order.
    void unitMenuCommands()
    {
        Unit unit;
        DruneConnectionContextMenu menu(unit.link, true);
        Commands sent;
        connect(&menu, &DruneConnectionContextMenu::DcCmdSignal, this, [&](DcCmd* cmd) { sent.Take(cmd); });

        menu.ActionOf(DruneConnectionContextMenu::ConnectDrune)->trigger();
        QCOMPARE(sent.list.size(), 1);
        auto* show = qobject_cast<DcCmdDruneConnection*>(sent.list.at(0));
        QVERIFY(show && show->showConnectionDialog && !show->connectUser);
        QCOMPARE(show->threadType, qint32(ZarCmd::GuiThread));
        QCOMPARE(show->link, unit.link);

        menu.ActionOf(DruneConnectionContextMenu::DisconnectDrune)->trigger();
        QCOMPARE(sent.list.size(), 3);
        auto* disconnect = qobject_cast<DcCmdDruneConnection*>(sent.list.at(1));
        QVERIFY(disconnect && disconnect->disconnectUser && !disconnect->updateUi);
        QCOMPARE(disconnect->threadType, qint32(ZarCmd::AnyThread));
        auto* refresh = qobject_cast<DcCmdDruneConnection*>(sent.list.at(2));
        QVERIFY(refresh && refresh->updateUi && !refresh->disconnectUser);
        QCOMPARE(refresh->link, unit.link);

        menu.ActionOf(DruneConnectionContextMenu::RemoveDrune)->trigger();
        QCOMPARE(sent.list.size(), 4);
        auto* remove = qobject_cast<DcCmdDruneAddRemove*>(sent.list.at(3));
        QVERIFY(remove && remove->showRemoveDruneDialog && !remove->removeDrune);
        QCOMPARE(remove->link, unit.link);

        // An action of another number sends nothing.
        QAction other(QStringLiteral("other"));
        other.setData(7);
        menu.TriggeredSlot(&other);
        QCOMPARE(sent.list.size(), 4);
    }

    void sessionMenu_data()
    {
        QTest::addColumn<bool>("inUse");
        QTest::addColumn<bool>("mine");
        QTest::addColumn<QStringList>("enabled");
        QTest::newRow("free session: both connects")
            << false << false
            << QStringList{QStringLiteral("Connect to Session"), QStringLiteral("Connect to Session for IBERT / Eye Scan")};
        QTest::newRow("in use by this client: only disconnect")
            << true << true << QStringList{QStringLiteral("Disconnect from Session")};
        QTest::newRow("in use by another client: only close")
            << true << false << QStringList{QStringLiteral("Close Session")};
    }
    void sessionMenu()
    {
        QFETCH(bool, inUse);
        QFETCH(bool, mine);
        QFETCH(QStringList, enabled);
        Unit unit;
        DcCfgSession session;
        session.uuid = 7;
        session.state.inUse = inUse;
        session.state.clientUuid = mine ? DcClientName::Uuid() : QUuid::createUuid();
        SessionContextMenu menu(unit.link, &session);
        QCOMPARE(EnabledTexts(menu), enabled);
        // The order and separator of the entries stay whatever is enabled.
        QStringList all;
        for (QAction* action : menu.actions())
            all << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(all, (QStringList{QStringLiteral("Connect to Session"),
                                   QStringLiteral("Connect to Session for IBERT / Eye Scan"),
                                   QStringLiteral("Disconnect from Session"), QStringLiteral("-"),
                                   QStringLiteral("Close Session")}));
    }

    void projectFileCell()
    {
        ProjectFileWidget single(false);
        QVERIFY(!single.SelectButton());
        QVERIFY(!single.findChild<QPushButton*>());
        single.SetFileName(QStringLiteral("/p/a.dpf"));
        QCOMPARE(single.FileName(), QStringLiteral("/p/a.dpf"));

        ProjectFileWidget several(true);
        QVERIFY(several.SelectButton());
        QCOMPARE(several.SelectButton()->text(), QStringLiteral("select"));
        QCOMPARE(several.objectName(), QStringLiteral("ProjectFileWidget"));
    }

    // Only an address typed as a user types it enables Add.
    void addEnabled_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("dotted address") << QStringLiteral("192.168.1.10") << true;
        QTest::newRow("empty") << QStringLiteral("") << false;
        QTest::newRow("all zero") << QStringLiteral("0.0.0.0") << false;
        QTest::newRow("two dots in a row") << QStringLiteral("1..2.3") << false;
        QTest::newRow("two dots only") << QStringLiteral("1.2.3") << false;
        QTest::newRow("leading dot") << QStringLiteral(".1.2.3.4") << false;
        QTest::newRow("trailing dot") << QStringLiteral("1.2.3.4.") << false;
        QTest::newRow("part too large") << QStringLiteral("1.2.3.256") << false;
    }
    void addEnabled()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enabled);
        DruneAddDialog dialog;
        Commands sent;
        connect(&dialog, &DruneAddDialog::DcCmdSignal, this, [&](DcCmd* cmd) { sent.Take(cmd); });
        auto* edit = dialog.findChild<ZarIpv4LineEdit*>(QStringLiteral("ipAddress_lineEdit"));
        auto* add = dialog.findChild<QPushButton*>(QStringLiteral("add_pushButton"));
        QVERIFY(edit && add);
        QVERIFY(!add->isEnabled());
        QTest::keyClicks(edit, typed);
        // An edit that emptied the field again counts as well.
        if (typed.isEmpty()) {
            QTest::keyClicks(edit, QStringLiteral("1"));
            QTest::keyClick(edit, Qt::Key_Backspace);
        }
        QCOMPARE(add->isEnabled(), enabled);
        // An invalid address never goes, even when Add is pressed.
        dialog.on_add_pushButton_clicked();
        QCOMPARE(sent.list.size(), enabled ? 1 : 0);
        if (enabled) {
            auto* cmd = qobject_cast<DcCmdDruneAddRemove*>(sent.list.first());
            QVERIFY(cmd && cmd->addDrune && !cmd->showAddDruneDialog);
            QCOMPARE(cmd->address, QHostAddress(QStringLiteral("192.168.1.10")));
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
    }

    void addCancel()
    {
        DruneAddDialog dialog;
        Commands sent;
        connect(&dialog, &DruneAddDialog::DcCmdSignal, this, [&](DcCmd* cmd) { sent.Take(cmd); });
        QTest::keyClicks(dialog.findChild<ZarIpv4LineEdit*>(), QStringLiteral("10.0.0.1"));
        dialog.findChild<QPushButton*>(QStringLiteral("cancel_pushButton"))->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(sent.list.isEmpty());
    }

    // OK sends the login, the user list refresh and the panel refresh, in
    // that order; the password goes only as a digest.
    void loginSends_data()
    {
        QTest::addColumn<QString>("linkUser");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("digest");
        // SHA-512 of "stored secret", "typed secret" and the empty text.
        const QByteArray stored("3bb7fe4837825978f29dd4dc0eecee9e3cb8fb5eb1723bddf20834b28cdad739"
                                "2cb71ba90c282f33c344f902996e16fa16554ec9146b9f482103f3ce0e160a43");
        QTest::newRow("saved account, nothing typed: stored digest unchanged")
            << QStringLiteral("alice") << QString() << stored;
        QTest::newRow("saved account, password typed: digest of the typed text")
            << QStringLiteral("alice") << QStringLiteral("typed secret")
            << QByteArray("20136d6642b307a7d8385b3862ca93ee8e4ccb7270cdae45ac9a0f105d1d6e5b"
                          "d92abeeca598515516471a4ab5544d5f22cb3fda0aed87a711a6e631f4a41e66");
        QTest::newRow("no saved account, empty password: digest of the empty text")
            << QStringLiteral("bob") << QString()
            << QByteArray("cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
                          "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e");
    }
    void loginSends()
    {
        QFETCH(QString, linkUser);
        QFETCH(QString, typed);
        QFETCH(QByteArray, digest);
        const QString accountsFile = ZarTest::ScratchDir() + QStringLiteral("/login-%1/ClientAccounts.bin")
                                                                .arg(qHash(QString::fromLatin1(QTest::currentDataTag())));
        QDir().mkpath(QFileInfo(accountsFile).path());
        DcUserAccounts accounts(accountsFile);
        accounts.AddOrUpdate(QStringLiteral("alice"), QByteArray("3bb7fe4837825978f29dd4dc0eecee9e3cb8fb5eb1723bddf20834b28cdad739"
                                                                 "2cb71ba90c282f33c344f902996e16fa16554ec9146b9f482103f3ce0e160a43"));
        QVERIFY(!accounts.Save().HasError());

        Unit unit;
        unit.link->userName = linkUser;
        unit.link->autoConnect = true;
        DruneConnectionDialog dialog(unit.link, nullptr, accountsFile);
        Commands sent;
        connect(&dialog, &DruneConnectionDialog::DcCmdSignal, this, [&](DcCmd* cmd) { sent.Take(cmd); });
        auto* users = dialog.findChild<QComboBox*>(QStringLiteral("userName_comboBox"));
        auto* password = dialog.findChild<ZarPasswordLineEdit*>(QStringLiteral("password_lineEdit"));
        QCOMPARE(users->currentText(), linkUser);
        // The saved digest is never shown in the field.
        QVERIFY(password->text().isEmpty());
        QCOMPARE(dialog.HasSavedPassword(), linkUser == QLatin1String("alice"));
        if (!typed.isEmpty())
            QTest::keyClicks(password, typed);
        dialog.findChild<QPushButton*>(QStringLiteral("ok_pushButton"))->click();

        QCOMPARE(sent.list.size(), 3);
        auto* login = qobject_cast<DcCmdDruneConnection*>(sent.list.at(0));
        QVERIFY(login && login->connectUser && login->skipAfterError);
        QCOMPARE(login->link, unit.link);
        auto* userInfo = qobject_cast<DcCmdUsersManagement*>(sent.list.at(1));
        QVERIFY(userInfo && userInfo->getUserInfo && userInfo->skipAfterError);
        QCOMPARE(userInfo->cfgDrune, &unit.drune);
        auto* refresh = qobject_cast<DcCmdDruneConnection*>(sent.list.at(2));
        QVERIFY(refresh && refresh->updateUi && !refresh->connectUser && !refresh->skipAfterError);

        QCOMPARE(unit.link->userName, linkUser);
        QCOMPARE(unit.link->password, digest);
        QCOMPARE(unit.link->password.size(), 128);
        QCOMPARE(unit.link->password, unit.link->password.toLower());
        // The hidden auto connect flag survives the login.
        QVERIFY(unit.link->autoConnect);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // A link without a user name offers the units' and the saved users, the
    // first selected, with an empty password; another user name leaves the
    // password field alone.
    void loginUserList()
    {
        const QString accountsFile = ZarTest::ScratchDir() + QStringLiteral("/login-list/ClientAccounts.bin");
        QDir().mkpath(QFileInfo(accountsFile).path());
        DcUserAccounts accounts(accountsFile);
        accounts.AddOrUpdate(QStringLiteral("carol"), HashPassword(QStringLiteral("c")));
        accounts.AddOrUpdate(QStringLiteral("dave"), HashPassword(QStringLiteral("d")));
        QVERIFY(!accounts.Save().HasError());
        Unit unit;
        auto* second = new DcCfgLink(unit.nic);
        second->userName = QStringLiteral("dave");
        unit.nic->AddLink(second);
        DruneConnectionDialog dialog(unit.link, nullptr, accountsFile);
        auto* users = dialog.findChild<QComboBox*>(QStringLiteral("userName_comboBox"));
        QStringList names;
        for (int i = 0; i < users->count(); ++i)
            names << users->itemText(i);
        QCOMPARE(names, (QStringList{QStringLiteral("dave"), QStringLiteral("carol")}));
        QCOMPARE(users->currentText(), QStringLiteral("dave"));
        QVERIFY(!dialog.HasSavedPassword());
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("druneNameValue_label"))->text(),
                 QStringLiteral("bench\nSN-1\n127.0.0.1"));
        QVERIFY(dialog.findChild<QCheckBox*>(QStringLiteral("autoConnect_checkBox"))->isHidden());

        auto* password = dialog.findChild<ZarPasswordLineEdit*>(QStringLiteral("password_lineEdit"));
        QTest::keyClicks(password, QStringLiteral("x"));
        users->setCurrentIndex(1);
        QCOMPARE(password->text(), QStringLiteral("x"));

        // Cancel sends nothing and leaves the link.
        Commands sent;
        connect(&dialog, &DruneConnectionDialog::DcCmdSignal, this, [&](DcCmd* cmd) { sent.Take(cmd); });
        dialog.findChild<QPushButton*>(QStringLiteral("cancel_pushButton"))->click();
        QVERIFY(sent.list.isEmpty());
        QVERIFY(unit.link->userName.isEmpty());
        QVERIFY(unit.link->password.isEmpty());
    }
};

ZAR_TEST(ConnectionDialogsTest)
#include "tst_connectiondialogs.moc"
