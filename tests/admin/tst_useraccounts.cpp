// The "Users" page and its account dialog: the dialog's rules in its three
// modes, and adding, editing, changing the password of and deleting
// accounts on a stand-in unit as an administrator; a standard user is
// refused by the unit itself.

#include "AdminFixture.h"

#include "admin/UserAccountsUi.h"
#include "common/ZarTableWidget.h"
#include "unitclient/DcErrorCodes.h"
#include "unitclient/DcUserAccounts.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>

using namespace AdminFixture;

namespace {

QLineEdit* Edit(QWidget* dialog, const char* name)
{
    return dialog->findChild<QLineEdit*>(QLatin1String(name));
}

void Type(QWidget* dialog, const char* name, const QString& text)
{
    Edit(dialog, name)->setText(text);
}

void Click(QWidget* parent, const char* name)
{
    parent->findChild<QPushButton*>(QLatin1String(name))->click();
}

QString Cell(const ZarTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

int RowOf(const ZarTableWidget* table, const QString& userName)
{
    for (int row = 0; row < table->rowCount(); ++row)
        if (Cell(table, row, UserAccountsUi::UserNameColumn) == userName)
            return row;
    return -1;
}

QList<DcCfgUser> UnitUsers(const DruneStandinProcess& unit)
{
    auto client = StandinFixture::Connect(unit, AdminName, AdminPassword);
    QList<DcCfgUser> users;
    client->GetUsers(users);
    return users;
}

const DcCfgUser* Find(const QList<DcCfgUser>& users, const QString& name)
{
    for (const DcCfgUser& user : users)
        if (user.userName == name)
            return &user;
    return nullptr;
}

// Everything the program writes while it lives: debug output and the unit
// client's log lines.
class OutputCapture
{
public:
    explicit OutputCapture(DruneClient* client)
    {
        Texts().clear();
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            Texts().append(text);
        });
        QObject::connect(client, &DruneClient::Log, &context, [](QString text) { Texts().append(text); });
    }
    ~OutputCapture() { qInstallMessageHandler(previous); }
    static QStringList& Texts()
    {
        static QStringList texts;
        return texts;
    }
    bool Contains(const QString& secret) const { return Texts().join(QLatin1Char('\n')).contains(secret); }

private:
    QtMessageHandler previous;
    QObject context;
};

}  // namespace

class UserAccountDialogTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The confirm field turns red while the two passwords differ, and the
    // action stays off; equal texts clear the style.
    void confirmField_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("enabled");
        const QString red = QStringLiteral("border: 1px solid red");
        QTest::newRow("add, different") << int(UserAccountDialog::Add) << "pass one" << "pass two" << red << false;
        QTest::newRow("add, same") << int(UserAccountDialog::Add) << "pass one" << "pass one" << "" << true;
        QTest::newRow("add, case differs") << int(UserAccountDialog::Add) << "Pass" << "pass" << red << false;
        QTest::newRow("change, different") << int(UserAccountDialog::ChangePassword) << "new" << "neu" << red << false;
        QTest::newRow("change, same") << int(UserAccountDialog::ChangePassword) << "new" << "new" << "" << true;
    }
    void confirmField()
    {
        QFETCH(int, mode);
        QFETCH(QString, first);
        QFETCH(QString, confirm);
        QFETCH(QString, style);
        QFETCH(bool, enabled);
        DcCfgDrune unit;
        UserAccountDialog dialog(mode, &unit);
        auto* action = dialog.findChild<QPushButton*>(QStringLiteral("action_pushButton"));
        QVERIFY(!action->isEnabled());
        if (mode == UserAccountDialog::Add) {
            Type(&dialog, "userName_lineEdit", QStringLiteral("bob"));
            Type(&dialog, "fullName_lineEdit", QStringLiteral("Bob"));
            Type(&dialog, "email_lineEdit", QStringLiteral("bob@example.org"));
            Type(&dialog, "password_lineEdit", first);
        } else {
            Type(&dialog, "password_lineEdit", QStringLiteral("current"));
            Type(&dialog, "newPassword_lineEdit", first);
        }
        Type(&dialog, "confirmPassword_lineEdit", confirm);
        QCOMPARE(Edit(&dialog, "confirmPassword_lineEdit")->styleSheet(), style);
        QCOMPARE(action->isEnabled(), enabled);
    }

    void modesKeepOnlyTheirRows()
    {
        DcCfgDrune unit;
        DcCfgUser admin;
        admin.userName = QStringLiteral("root");
        admin.fullName = QStringLiteral("Root");
        admin.emailAddress = QStringLiteral("root@example.org");
        admin.role = 1;

        UserAccountDialog add(UserAccountDialog::Add, &unit);
        QCOMPARE(add.windowTitle(), QStringLiteral("Add User"));
        QVERIFY(!Edit(&add, "newPassword_lineEdit"));
        QCOMPARE(add.findChild<QPushButton*>(QStringLiteral("action_pushButton"))->text(), QStringLiteral("Add"));

        UserAccountDialog edit(UserAccountDialog::Edit, &unit);
        edit.SetUser(&admin);
        QCOMPARE(edit.windowTitle(), QStringLiteral("Edit User"));
        QVERIFY(!Edit(&edit, "password_lineEdit"));
        QVERIFY(!Edit(&edit, "confirmPassword_lineEdit"));
        QVERIFY(Edit(&edit, "userName_lineEdit")->isReadOnly());
        QCOMPARE(edit.findChild<QComboBox*>(QStringLiteral("role_comboBox"))->currentIndex(), 1);
        auto* apply = edit.findChild<QPushButton*>(QStringLiteral("action_pushButton"));
        QVERIFY(apply->isEnabled());
        Type(&edit, "email_lineEdit", QString());
        QVERIFY(!apply->isEnabled());

        UserAccountDialog change(UserAccountDialog::ChangePassword, &unit);
        change.SetUser(&admin);
        QCOMPARE(change.windowTitle(), QStringLiteral("Change Password"));
        QVERIFY(!Edit(&change, "fullName_lineEdit"));
        QVERIFY(!change.findChild<QComboBox*>(QStringLiteral("role_comboBox")));
        QCOMPARE(change.findChild<QLabel*>(QStringLiteral("password_label"))->text(),
                 QStringLiteral("Current password"));
        QCOMPARE(Edit(&change, "userName_lineEdit")->text(), QStringLiteral("root"));
    }

    // The record the dialog sends says whether this client has the user
    // logged in.
    void recordTellsWhetherTheUserIsOnline()
    {
        DcCfgDrune unit;
        auto* nic = new DcCfgNic(&unit);
        unit.AddNic(nic);
        auto* link = new DcCfgLink(nic);
        link->userName = QStringLiteral("root");
        link->userConnected = true;
        nic->AddLink(link);
        UserAccountDialog dialog(UserAccountDialog::Edit, &unit);
        DcCfgUser root;
        root.userName = QStringLiteral("root");
        dialog.SetUser(&root);
        std::unique_ptr<DcCfgUser> record(dialog.GetNewUserConfiguration());
        QVERIFY(record->online);
        link->userConnected = false;
        record.reset(dialog.GetNewUserConfiguration());
        QVERIFY(!record->online);
    }
};

class UserAccountsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(bench.Start(QStringLiteral("users")));
        QVERIFY(bench.Login(AdminName, AdminPassword));
    }

    void init()
    {
        page = std::make_unique<UserAccountsUi>(bench.link);
        connect(page.get(), &UserAccountsUi::DcCmdSignal, bench.intf.get(), &DruneIntfBase::DcCmdSlot);
        page->show();
        table = page->findChild<ZarTableWidget*>(QStringLiteral("users_tableWidget"));
    }
    void cleanup()
    {
        page.reset();
    }

    void showingThePageListsTheAccounts()
    {
        QCOMPARE(table->rowCount(), 2);
        const int admin = RowOf(table, AdminName);
        QVERIFY(admin >= 0);
        QCOMPARE(Cell(table, admin, UserAccountsUi::RoleColumn), QStringLiteral("Administrator"));
        QCOMPARE(Cell(table, RowOf(table, UserName), UserAccountsUi::RoleColumn), QStringLiteral("Standard"));
        // The administrator is logged in through this client.
        QCOMPARE(table->cellWidget(admin, UserAccountsUi::OnlineColumn)->property("icon").toString(),
                 QStringLiteral(":/ZarBaseIcons/resources/icons/circle-32-green.png"));
    }

    // The new account's password reaches the unit and the account file only
    // as its digest.
    void addUser()
    {
        OutputCapture output(bench.Client());
        ModalAnswerer answerer;
        answerer.On(QStringLiteral("UserAccountDialog"), [](QWidget* dialog) {
            Type(dialog, "userName_lineEdit", QStringLiteral("bob"));
            Type(dialog, "fullName_lineEdit", QStringLiteral("Bob Builder"));
            Type(dialog, "password_lineEdit", QStringLiteral("bob secret"));
            Type(dialog, "confirmPassword_lineEdit", QStringLiteral("bob secret"));
            Type(dialog, "email_lineEdit", QStringLiteral("bob@example.org"));
            Click(dialog, "action_pushButton");
        });
        Click(page.get(), "addUser_pushButton");
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(Cell(table, RowOf(table, QStringLiteral("bob")), UserAccountsUi::FullNameColumn),
                 QStringLiteral("Bob Builder"));
        const QList<DcCfgUser> users = UnitUsers(*bench.unit);
        const DcCfgUser* bob = Find(users, QStringLiteral("bob"));
        QVERIFY(bob);
        QCOMPARE(bob->role, 0);
        // Bob logs in with the password he was given.
        ZarRes res;
        StandinFixture::Connect(*bench.unit, QStringLiteral("bob"), QStringLiteral("bob secret"), &res);
        VERIFY_OK(res);

        DcUserAccounts accounts(bench.Client()->AccountsFilePath());
        VERIFY_OK(accounts.Load());
        ZarResV<DcCfgUser> saved = accounts.FindUser(QStringLiteral("bob"));
        VERIFY_OK(saved);
        QCOMPARE(saved.value.password, HashPassword(QStringLiteral("bob secret")));
        QVERIFY(!ReadLocal(bench.Client()->AccountsFilePath()).contains("bob secret"));
        // Neither the password nor its digest is written anywhere.
        QTRY_VERIFY(output.Contains(QStringLiteral("Successfully added user 'bob'")));
        QVERIFY(output.Contains(QStringLiteral("addUser : 1")));
        QVERIFY(!output.Contains(QStringLiteral("bob secret")));
        QVERIFY(!output.Contains(QString::fromLatin1(HashPassword(QStringLiteral("bob secret")))));
    }

    // A name with a blank at either end would list as the name without it
    // ("demo " beside "demo"): refused in the dialog, nothing sent. A name
    // of 300 characters is added, and the box that says so is cut to a
    // width the screen holds.
    void lookalikeAndLongNames()
    {
        const int before = table->rowCount();
        OutputCapture output(bench.Client());
        {
            ModalAnswerer answerer;
            bool refused = false;
            answerer.On(QStringLiteral("UserAccountDialog"), [&](QWidget* dialog) {
                Type(dialog, "userName_lineEdit", AdminName + QStringLiteral(" "));
                Type(dialog, "fullName_lineEdit", QStringLiteral("Look Alike"));
                Type(dialog, "password_lineEdit", QStringLiteral("x"));
                Type(dialog, "confirmPassword_lineEdit", QStringLiteral("x"));
                Type(dialog, "email_lineEdit", QStringLiteral("a@example.org"));
                // From the event loop: the refusal's box is answered by the
                // answerer, whose own handler would be too deep for it.
                QTimer::singleShot(0, dialog, [dialog, &refused] {
                    Click(dialog, "action_pushButton");
                    refused = dialog->isVisible();
                    static_cast<QDialog*>(dialog)->reject();
                });
            });
            Click(page.get(), "addUser_pushButton");
            QVERIFY(refused);
            QCOMPARE(answerer.Texts(),
                     QStringList{QStringLiteral("A user name may not begin or end with a blank: \"%1 \" would look like "
                                                "\"%1\". Enter the name without them.")
                                     .arg(AdminName)});
            QCOMPARE(table->rowCount(), before);
            QVERIFY(!Find(UnitUsers(*bench.unit), AdminName + QStringLiteral(" ")));
            QVERIFY(!output.Contains(QStringLiteral("addUser : 1")));
        }

        const QString longName = QString(300, QLatin1Char('n'));
        ModalAnswerer second;
        second.On(QStringLiteral("UserAccountDialog"), [&](QWidget* dialog) {
            Type(dialog, "userName_lineEdit", longName);
            Type(dialog, "fullName_lineEdit", QStringLiteral("Long Name"));
            Type(dialog, "password_lineEdit", QStringLiteral("x"));
            Type(dialog, "confirmPassword_lineEdit", QStringLiteral("x"));
            Type(dialog, "email_lineEdit", QStringLiteral("l@example.org"));
            Click(dialog, "action_pushButton");
        });
        Click(page.get(), "addUser_pushButton");
        QCOMPARE(table->rowCount(), before + 1);
        QTRY_VERIFY(output.Contains(QStringLiteral("Successfully added user '")));
        QString said;
        for (const QString& text : OutputCapture::Texts())
            if (text.startsWith(QStringLiteral("Successfully added user '")))
                said = text;
        QVERIFY2(said.size() < 120, qPrintable(said));
        QVERIFY(said.contains(QString(32, QLatin1Char('n')) + QChar(0x2026)));
        // The unit has the whole name.
        QVERIFY(Find(UnitUsers(*bench.unit), longName));
    }

    // Editing the administrator's name and address keeps the role.
    void editKeepsTheRole()
    {
        table->selectRow(RowOf(table, AdminName));
        ModalAnswerer answerer;
        answerer.On(QStringLiteral("UserAccountDialog"), [](QWidget* dialog) {
            Type(dialog, "fullName_lineEdit", QStringLiteral("The Administrator"));
            Type(dialog, "email_lineEdit", QStringLiteral("admin@example.org"));
            Click(dialog, "action_pushButton");
        });
        Click(page.get(), "editUser_pushButton");
        const QList<DcCfgUser> users = UnitUsers(*bench.unit);
        const DcCfgUser* admin = Find(users, AdminName);
        QVERIFY(admin);
        QCOMPARE(admin->fullName, QStringLiteral("The Administrator"));
        QCOMPARE(admin->role, 1);
        QCOMPARE(Cell(table, RowOf(table, AdminName), UserAccountsUi::EmailColumn), QStringLiteral("admin@example.org"));
    }

    // Changing one's own password needs the current one: a wrong one is
    // refused and the dialog stays with what was typed.
    void changePasswordNeedsTheCurrentOne()
    {
        table->selectRow(RowOf(table, AdminName));
        ModalAnswerer answerer;
        bool openAfterWrong = false;
        answerer.On(QStringLiteral("UserAccountDialog"), [&openAfterWrong](QWidget* dialog) {
            Type(dialog, "password_lineEdit", QStringLiteral("wrong"));
            Type(dialog, "newPassword_lineEdit", QStringLiteral("admin renewed"));
            Type(dialog, "confirmPassword_lineEdit", QStringLiteral("admin renewed"));
            QTimer::singleShot(0, dialog, [&openAfterWrong, dialog] {
                Click(dialog, "action_pushButton");
                openAfterWrong = dialog->isVisible() && Edit(dialog, "newPassword_lineEdit")->text() == "admin renewed";
                Type(dialog, "password_lineEdit", AdminPassword);
                Click(dialog, "action_pushButton");
            });
        });
        Click(page.get(), "changePassword_pushButton");
        QVERIFY(openAfterWrong);
        ZarRes res;
        StandinFixture::Connect(*bench.unit, AdminName, QStringLiteral("admin renewed"), &res);
        VERIFY_OK(res);
        StandinFixture::Connect(*bench.unit, AdminName, AdminPassword, &res);
        QVERIFY(res.HasError());
        // Back, for the other cases.
        auto client = StandinFixture::Connect(*bench.unit, AdminName, QStringLiteral("admin renewed"));
        VERIFY_OK(client->UserChangePassword(AdminName, HashPassword(QStringLiteral("admin renewed")),
                                             HashPassword(AdminPassword)));
    }

    void removeUser()
    {
        {
            auto client = StandinFixture::Connect(*bench.unit, AdminName, AdminPassword);
            DcCfgUser carol;
            carol.userName = QStringLiteral("carol");
            carol.fullName = QStringLiteral("Carol");
            carol.password = HashPassword(QStringLiteral("carol secret"));
            VERIFY_OK(client->UserAdd(carol));
        }
        page->ReadUsers();
        table->selectRow(RowOf(table, QStringLiteral("carol")));
        ModalAnswerer answerer;
        answerer.answer = QMessageBox::Yes;
        Click(page.get(), "removeUser_pushButton");
        QCOMPARE(answerer.Texts(), QStringList{QStringLiteral("Delete user 'carol'on Drune '%1' ?")
                                                   .arg(bench.Unit()->name)});
        QVERIFY(!Find(UnitUsers(*bench.unit), QStringLiteral("carol")));
        QCOMPARE(RowOf(table, QStringLiteral("carol")), -1);
    }

    void escapeStaysOnThePage()
    {
        QDialog panel;
        auto* layout = new QVBoxLayout(&panel);
        page->setParent(&panel);
        layout->addWidget(page.get());
        panel.show();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(page.get(), &escape);
        QVERIFY(panel.isVisible());
        page->setParent(nullptr);
    }

    // The page is no gate: a standard user's add reaches the unit, which
    // refuses it; the dialog stays open and nothing is added.
    void standardUserIsRefusedByTheUnit()
    {
        Bench other;
        QVERIFY(other.Start(QStringLiteral("users-standard")));
        QVERIFY(other.Login(UserName, UserPassword));
        UserAccountsUi userPage(other.link);
        connect(&userPage, &UserAccountsUi::DcCmdSignal, other.intf.get(), &DruneIntfBase::DcCmdSlot);
        userPage.show();
        ModalAnswerer answerer;
        bool stayed = false;
        answerer.On(QStringLiteral("UserAccountDialog"), [&stayed](QWidget* dialog) {
            Type(dialog, "userName_lineEdit", QStringLiteral("mallory"));
            Type(dialog, "fullName_lineEdit", QStringLiteral("Mallory"));
            Type(dialog, "password_lineEdit", QStringLiteral("m"));
            Type(dialog, "confirmPassword_lineEdit", QStringLiteral("m"));
            Type(dialog, "email_lineEdit", QStringLiteral("m@example.org"));
            dialog->findChild<QComboBox*>(QStringLiteral("role_comboBox"))->setCurrentIndex(1);
            QTimer::singleShot(0, dialog, [&stayed, dialog] {
                Click(dialog, "action_pushButton");
                stayed = dialog->isVisible() && !static_cast<UserAccountDialog*>(dialog)->IsApplied();
                Click(dialog, "cancel_pushButton");
            });
        });
        Click(&userPage, "addUser_pushButton");
        QVERIFY(stayed);
        QVERIFY(!Find(UnitUsers(*other.unit), QStringLiteral("mallory")));
    }

private:
    Bench bench;
    std::unique_ptr<UserAccountsUi> page;
    ZarTableWidget* table = nullptr;
};

ZAR_TEST(UserAccountDialogTest)
ZAR_TEST(UserAccountsTest)
#include "tst_useraccounts.moc"
