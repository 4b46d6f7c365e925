// The administration login and panel: logging in as an administrator of a
// stand-in unit opens the panel (through the unit client, as the program
// does), the panel's pages, its commands addressed to the administration
// link, the one logout when it closes and the page list frozen by an
// update.

#include "AdminFixture.h"

#include "admin/AdminClientUi.h"
#include "admin/AdminConnectionDialog.h"
#include "admin/AdminPanel.h"
#include "admin/AdminRemoteFileBrowser.h"
#include "admin/SystemUpdateWidget.h"
#include "common/ZarMsgBox.h"
#include "unitclient/DcCmdFiles.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>

using namespace AdminFixture;

namespace {

void Click(QWidget* parent, const char* name)
{
    parent->findChild<QPushButton*>(QLatin1String(name))->click();
}

// What a view sent, read as it leaves (before the unit client has it).
struct Sent
{
    quint32 type = 0;
    DcCfgLink* link = nullptr;
    bool disconnect = false;
};

template <typename View>
void Record(View* view, DruneIntf* intf, QList<Sent>* sent)
{
    QObject::connect(view, &View::DcCmdSignal, intf, [intf, sent](DcCmd* cmd) {
        Sent s;
        s.type = cmd->type;
        if (auto* unitCmd = qobject_cast<DcCmdDrune*>(cmd))
            s.link = unitCmd->link;
        if (auto* connection = qobject_cast<DcCmdDruneConnection*>(cmd))
            s.disconnect = connection->disconnectUser;
        sent->append(s);
        intf->DcCmdSlot(cmd);
    });
}

int Disconnects(const QList<Sent>& sent)
{
    int count = 0;
    for (const Sent& s : sent)
        count += s.disconnect ? 1 : 0;
    return count;
}

QStringList ListTexts(const QListWidget* list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

}  // namespace

class AdminPanelTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(bench.Start(QStringLiteral("panel")));
    }
    void init()
    {
        QVERIFY(bench.Login(AdminName, AdminPassword));
    }

    // Opens on "Remote Files" with the six other pages listed; one page is
    // shown at a time; every page's command goes to the panel's link.
    void pagesAndTheirCommands()
    {
        QList<Sent> sent;
        AdminPanel panel(bench.link);
        Record(&panel, bench.intf.get(), &sent);
        panel.show();
        QListWidget* list = panel.PageList();
        QTRY_COMPARE(list->count(), 7);
        QCOMPARE(ListTexts(list), (QStringList{QStringLiteral("Remote Files"), QStringLiteral("Sessions"),
                                               QStringLiteral("Users"), QStringLiteral("Disk Usage"),
                                               QStringLiteral("Log Files"), QStringLiteral("Network Interfaces"),
                                               QStringLiteral("System Update")}));
        QCOMPARE(list->currentRow(), 0);
        QVERIFY(qobject_cast<AdminRemoteFileBrowser*>(panel.PageAt(0)));
        QVERIFY(panel.PageAt(0)->isVisible());
        auto* row = panel.findChild<QHBoxLayout*>(QStringLiteral("horizontalLayout"));
        QCOMPARE(row->count(), 2);

        sent.clear();
        list->setCurrentRow(AdminPanel::DiskUsagePage);
        QCOMPARE(row->count(), 2);
        QVERIFY(!panel.PageAt(0)->isVisible());
        QVERIFY(panel.PageAt(AdminPanel::DiskUsagePage)->isVisible());
        // The disk usage page asks its unit when shown: through this link.
        bool askedFiles = false;
        for (const Sent& s : sent) {
            if (s.type == DcCmdType::FileManagement) {
                askedFiles = true;
                QCOMPARE(s.link, bench.link);
            }
        }
        QVERIFY(askedFiles);
        list->setCurrentRow(0);
        QVERIFY(panel.PageAt(0)->isVisible());
        QVERIFY(!panel.PageAt(AdminPanel::DiskUsagePage)->isVisible());
        panel.close();
    }

    // Close button, window button or Escape: the unit hears one logout.
    void closingLogsOutOnce_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("Close button") << 0;
        QTest::newRow("window close button") << 1;
        QTest::newRow("Escape") << 2;
    }
    void closingLogsOutOnce()
    {
        QFETCH(int, how);
        QList<Sent> sent;
        {
            AdminPanel panel(bench.link);
            Record(&panel, bench.intf.get(), &sent);
            panel.show();
            QTRY_COMPARE(panel.PageList()->count(), 7);
            if (how == 0) {
                Click(&panel, "close_pushButton");
            } else if (how == 1) {
                panel.close();
            } else {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(&panel, &escape);
            }
            QVERIFY(!panel.isVisible());
            panel.close();
        }
        QCOMPARE(Disconnects(sent), 1);
        QTRY_VERIFY(!bench.link->userConnected);
    }

    void updateFreezesThePageList()
    {
        AdminPanel panel(bench.link);
        panel.show();
        QTRY_COMPARE(panel.PageList()->count(), 7);
        panel.PageList()->setCurrentRow(AdminPanel::UpdatePage);
        Q_EMIT static_cast<SystemUpdateWidget*>(panel.PageAt(AdminPanel::UpdatePage))->PreSystemUpdate();
        QVERIFY(!panel.PageList()->isEnabled());
        QCOMPARE(panel.PageList()->currentRow(), int(AdminPanel::UpdatePage));
        panel.close();
    }

private:
    Bench bench;
};

// The login's choice of unit over a list of three units (no client: the
// flags are set here as discovery would).
class AdminLoginSelectionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void selection()
    {
        DcCfgList units;
        QList<DcCfgNic*> nics;
        for (int i = 0; i < 3; ++i) {
            auto* unit = new DcCfgDrune;
            unit->name = QStringLiteral("Unit %1").arg(i);
            auto* nic = new DcCfgNic(unit);
            nic->address = QHostAddress(QStringLiteral("127.0.0.%1").arg(i + 1));
            unit->AddNic(nic);
            nic->AddLink(new DcCfgLink(nic));
            units.AddDrune(unit);
            nics << nic;
        }
        AdminConnectionDialog dialog(&units);
        auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("drunes_comboBox"));
        // Nothing reachable: the first entry, and no Connect.
        QCOMPARE(combo->currentIndex(), 0);
        QVERIFY(!dialog.IsCurrentDruneAccessible());

        // The first reachable one is chosen.
        nics[1]->online = nics[1]->accessible = true;
        nics[2]->online = nics[2]->accessible = true;
        dialog.UpdateDrunesComboBox();
        QCOMPARE(combo->currentIndex(), 1);

        // The user's choice stays while it is reachable...
        combo->setCurrentIndex(2);
        dialog.UpdateDrunesComboBox();
        QCOMPARE(combo->currentIndex(), 2);
        // ...and a choice that went offline loses its claim.
        nics[2]->online = false;
        dialog.UpdateDrunesComboBox();
        QCOMPARE(combo->currentIndex(), 1);
        QVERIFY(dialog.IsCurrentDruneAccessible());
        nics[2]->online = true;
        dialog.UpdateDrunesComboBox();
        QCOMPARE(combo->currentIndex(), 1);
    }
};

class AdminLoginTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        AdminClientUi::Install();
        QVERIFY(bench.Start(QStringLiteral("login")));
    }

    // The unit client opens the panel for the link once the administrator
    // is in; the password reached the link only as its digest.
    void loginOpensThePanel()
    {
        AdminConnectionDialog dialog(bench.Client()->Cfg());
        QList<Sent> sent;
        Record(&dialog, bench.intf.get(), &sent);
        dialog.SetDruneClient(bench.Client());
        dialog.show();
        auto* units = dialog.findChild<QComboBox*>(QStringLiteral("drunes_comboBox"));
        auto* connectButton = dialog.findChild<QPushButton*>(QStringLiteral("connect_pushButton"));
        QTRY_VERIFY(connectButton->isEnabled());
        QCOMPARE(units->count(), 1);
        QCOMPARE(units->itemText(0), QStringLiteral("%1 (127.0.0.1 - Online)").arg(bench.Unit()->name));
        dialog.findChild<QLineEdit*>(QStringLiteral("userName_lineEdit"))->setText(AdminName);
        dialog.findChild<QLineEdit*>(QStringLiteral("password_lineEdit"))->setText(AdminPassword);

        ModalAnswerer answerer;
        QStringList pages;
        QByteArray digest;
        bool adminConnected = false;
        answerer.On(QStringLiteral("AdminPanel"), [&](QWidget* widget) {
            auto* panel = static_cast<AdminPanel*>(widget);
            QTimer::singleShot(50, panel, [&, panel] {
                pages = ListTexts(panel->PageList());
                digest = bench.link->password;
                adminConnected = bench.link->userConnected;
                Click(panel, "close_pushButton");
            });
        });
        Click(&dialog, "connect_pushButton");
        QVERIFY(!dialog.isVisible());
        QTRY_VERIFY(!pages.isEmpty());
        QCOMPARE(pages.first(), QStringLiteral("Remote Files"));
        QCOMPARE(pages.size(), 7);
        QVERIFY(adminConnected);
        QCOMPARE(digest, HashPassword(AdminPassword));
        QCOMPARE(digest.size(), 128);
        QTRY_VERIFY(!bench.link->userConnected);
        QCOMPARE(bench.link->role, 1);
        bool console = false;
        for (const Sent& s : sent)
            console = console || (s.type == DcCmdType::StartAdminConsole && s.link == bench.link);
        QVERIFY(console);
    }

    // The unit refuses a wrong password and a standard user's
    // administrator login: the dialog closes and no panel is asked for.
    void refusedLoginOpensNoPanel_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("wrong password") << AdminName << QStringLiteral("not the password");
        QTest::newRow("standard user") << UserName << UserPassword;
    }
    void refusedLoginOpensNoPanel()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        AdminConnectionDialog dialog(bench.Client()->Cfg());
        QList<Sent> sent;
        Record(&dialog, bench.intf.get(), &sent);
        dialog.SetDruneClient(bench.Client());
        dialog.show();
        auto* connectButton = dialog.findChild<QPushButton*>(QStringLiteral("connect_pushButton"));
        QTRY_VERIFY(connectButton->isEnabled());
        dialog.findChild<QLineEdit*>(QStringLiteral("userName_lineEdit"))->setText(user);
        dialog.findChild<QLineEdit*>(QStringLiteral("password_lineEdit"))->setText(password);
        Click(&dialog, "connect_pushButton");
        QVERIFY(!dialog.isVisible());
        QVERIFY(!bench.link->userConnected);
        // The login, then the logout that ends a login answered too late;
        // no panel.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).type, DcCmdType::DruneConnection);
        QVERIFY(!sent.at(0).disconnect);
        QVERIFY(sent.at(1).disconnect);
    }

    // A unit that answers but refuses access: orange, and no Connect.
    void notAccessibleUnitCannotBeChosen()
    {
        AdminConnectionDialog dialog(bench.Client()->Cfg());
        auto* units = dialog.findChild<QComboBox*>(QStringLiteral("drunes_comboBox"));
        DcCfgNic* nic = bench.link->nic;
        nic->online = true;
        nic->accessible = false;
        dialog.UpdateDrunesComboBox();
        QCOMPARE(units->itemText(0), QStringLiteral("%1 (127.0.0.1 - Online but not accessible)").arg(bench.Unit()->name));
        QCOMPARE(units->itemIcon(0).pixmap(16).toImage(),
                 QIcon(QStringLiteral(":/ZarBaseIcons/resources/icons/circle-32-orange.png")).pixmap(16).toImage());
        QVERIFY(!dialog.IsCurrentDruneAccessible());
        nic->online = false;
        dialog.UpdateDrunesComboBox();
        QCOMPARE(units->itemText(0), QStringLiteral("%1 (127.0.0.1 - Not online, or not detectable)").arg(bench.Unit()->name));
        nic->online = true;
        nic->accessible = true;
    }

    // Shell and headless runs show no panel: the administrator connection
    // that would have lasted as long as the panel ends at once.
    void withoutDialogsTheAdministratorIsLoggedOut()
    {
        QVERIFY(bench.Login(AdminName, AdminPassword));
        struct BoxesOff
        {
            BoxesOff() { ZarMsgBox::setGuiEnabled(false); }
            ~BoxesOff() { ZarMsgBox::setGuiEnabled(true); }
        } boxesOff;
        ModalAnswerer answerer;
        auto* console = new DcCmdStartAdminConsole;
        console->link = bench.link;
        VERIFY_OK(Send(*bench.intf, console));
        QTRY_VERIFY(!bench.link->userConnected);
        QVERIFY(answerer.Classes().isEmpty());
    }

    void emptyListOffersNothing()
    {
        DcCfgList none;
        AdminConnectionDialog dialog(&none);
        QList<Sent> sent;
        Record(&dialog, bench.intf.get(), &sent);
        dialog.show();
        QTRY_VERIFY(dialog.findChild<QPushButton*>(QStringLiteral("scanAgain_pushButton"))->isVisible());
        QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("drunes_comboBox"))->count(), 0);
        QVERIFY(!dialog.findChild<QPushButton*>(QStringLiteral("connect_pushButton"))->isEnabled());
        ModalAnswerer answerer;
        answerer.Ignore(&dialog);
        answerer.answer = QMessageBox::Yes;
        Click(&dialog, "removeDrune_pushButton");
        QCOMPARE(answerer.Texts(), QStringList{QStringLiteral("Remove Drne '' from the list.")});
        QVERIFY(sent.isEmpty());
    }

private:
    Bench bench;
};

ZAR_TEST(AdminPanelTest)
ZAR_TEST(AdminLoginTest)
ZAR_TEST(AdminLoginSelectionTest)
#include "tst_adminpanel.moc"
