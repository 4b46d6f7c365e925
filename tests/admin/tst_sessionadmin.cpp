// The "Sessions" page and the session editor against a stand-in unit with
// three sessions: two share slot 2 / connector 3, one (on slot 10) is alone
// on its pair, one is not functional.

#include "AdminFixture.h"

#include "admin/AdminDruneSessionsWidget.h"
#include "admin/EditSessionDialog.h"
#include "common/ZarTableWidget.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QStandardItemModel>

using namespace AdminFixture;

namespace {

constexpr quint32 Shared = 7;     // slot 2, connector 3
constexpr quint32 Broken = 8;     // slot 2, connector 3, not functional
constexpr quint32 Alone = 9;      // slot 10, connector 1

QJsonObject Session(quint32 uuid, const QString& name, int slot, int connector, bool functional)
{
    QJsonObject unit;
    unit[QStringLiteral("uuid")] = int(uuid * 10);
    unit[QStringLiteral("name")] = QStringLiteral("LU of %1").arg(name);
    unit[QStringLiteral("connectors")] = QJsonArray{QJsonArray{slot, connector}};
    unit[QStringLiteral("memory")] = 1024;
    unit[QStringLiteral("usedLanes")] = QJsonArray{0, 2};
    unit[QStringLiteral("linkUp")] = true;
    QJsonObject session;
    session[QStringLiteral("uuid")] = int(uuid);
    session[QStringLiteral("name")] = name;
    session[QStringLiteral("allowAllUsers")] = true;
    session[QStringLiteral("isFunctional")] = functional;
    session[QStringLiteral("statusMessage")] = functional ? QString() : QStringLiteral("Link down");
    session[QStringLiteral("logicalUnits")] = QJsonArray{unit};
    return session;
}

QJsonObject ThreeSessions()
{
    QJsonObject config = StandinFixture::Config();
    config[QStringLiteral("sessions")] =
        QJsonArray{Session(Shared, QStringLiteral("Bench"), 2, 3, true),
                   Session(Broken, QStringLiteral("Spare"), 2, 3, false),
                   Session(Alone, QStringLiteral("Lab"), 10, 1, true)};
    return config;
}

QString Cell(const ZarTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

QStringList Column(const ZarTableWidget* table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << Cell(table, row, column);
    return texts;
}

void Select(ZarTableWidget* table, quint32 uuid)
{
    for (int row = 0; row < table->rowCount(); ++row)
        if (Cell(table, row, AdminDruneSessionsWidget::UuidColumn) == QString::number(uuid))
            table->selectRow(row);
}

void Click(QWidget* parent, const char* name)
{
    parent->findChild<QPushButton*>(QLatin1String(name))->click();
}

// The sessions the unit itself holds, by uuid.
QList<quint32> UnitSessions(const DruneStandinProcess& unit)
{
    auto client = StandinFixture::Connect(unit, AdminName, AdminPassword);
    quint32 count = 0;
    client->SessionCount(count);
    QList<quint32> uuids;
    for (quint32 i = 0; i < count; ++i) {
        DcCfgSession session;
        client->SessionInfoByIndex(i, session);
        uuids << session.uuid;
    }
    return uuids;
}

// The page, filled by its own first read; the type of every command it
// sends is noted as the command leaves (before the unit client has it).
struct SessionsPage
{
    std::unique_ptr<AdminDruneSessionsWidget> page;
    ZarTableWidget* table = nullptr;
    QList<quint32> sent;

    explicit SessionsPage(Bench& bench)
    {
        page = std::make_unique<AdminDruneSessionsWidget>(bench.link);
        DruneIntf* intf = bench.intf.get();
        QObject::connect(page.get(), &AdminDruneSessionsWidget::DcCmdSignal, intf, [this, intf](DcCmd* cmd) {
            sent.append(cmd->type);
            intf->DcCmdSlot(cmd);
        });
        table = page->findChild<ZarTableWidget*>(QStringLiteral("sessions_tableWidget"));
        ZarTest::WaitFor([this] { return table->rowCount() > 0; });
    }
    int Removals() const { return sent.count(DcCmdType::SessionAddRemove); }
};

int RowOf(const ZarTableWidget* table, quint32 uuid)
{
    for (int row = 0; row < table->rowCount(); ++row)
        if (Cell(table, row, AdminDruneSessionsWidget::UuidColumn) == QString::number(uuid))
            return row;
    return -1;
}

bool ShowsIcon(const QStandardItem* item, const QString& path)
{
    return item && item->icon().pixmap(16).toImage() == QIcon(path).pixmap(16).toImage();
}

}  // namespace

class SessionAdminTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        bench = std::make_unique<Bench>();
        QVERIFY(bench->Start(QStringLiteral("sessions-%1").arg(++runs), ThreeSessions()));
        VERIFY_OK(ConnectUser(*bench->intf, bench->link, AdminName, AdminPassword));
    }
    void cleanup()
    {
        bench.reset();
    }

    // Slots sort as text ("10" before "2"); pictures and guest columns
    // follow each session's state.
    void tableShowsTheUnitsSessions()
    {
        // Alice uses the shared session from another client.
        ZarRes res;
        auto alice = StandinFixture::Connect(*bench->unit, UserName, UserPassword, &res);
        VERIFY_OK(res);
        VERIFY_OK(alice->SessionUse(Shared, DcGrpcClient::SessionConnect));

        SessionsPage sessions(*bench);
        QCOMPARE(Column(sessions.table, AdminDruneSessionsWidget::UuidColumn),
                 (QStringList{QStringLiteral("9"), QStringLiteral("7"), QStringLiteral("8")}));
        QCOMPARE(Column(sessions.table, AdminDruneSessionsWidget::SlotColumn),
                 (QStringList{QStringLiteral("10"), QStringLiteral("2"), QStringLiteral("2")}));
        QCOMPARE(Cell(sessions.table, 1, AdminDruneSessionsWidget::UserColumn), UserName);
        QVERIFY(!Cell(sessions.table, 1, AdminDruneSessionsWidget::GuestColumn).isEmpty());
        QCOMPARE(Cell(sessions.table, 0, AdminDruneSessionsWidget::UserColumn), QStringLiteral("-"));
        QCOMPARE(Cell(sessions.table, 2, AdminDruneSessionsWidget::StateColumn), QStringLiteral("Link down"));
        const auto icon = [&](int row) {
            return sessions.table->cellWidget(row, AdminDruneSessionsWidget::InUseColumn)->property("icon").toString();
        };
        QCOMPARE(icon(0), QStringLiteral(":/ZarBaseIcons/resources/icons/circle-32-red.png"));
        QCOMPARE(icon(1), QStringLiteral(":/ZarBaseIcons/resources/icons/circle-32-green.png"));
        QCOMPARE(icon(2), QStringLiteral(":/icons/error-32.png"));
        QCOMPARE(bench->Unit()->sessions.size(), 3);
    }

    // The last session of a slot/connector pair stays, with a warning and
    // nothing sent; a shared one goes after the question.
    void removeKeepsOneSessionPerPair()
    {
        SessionsPage sessions(*bench);
        ModalAnswerer answerer;
        answerer.answer = QMessageBox::Yes;

        Select(sessions.table, Alone);
        Click(sessions.page.get(), "removeSession_pushButton");
        QCOMPARE(answerer.Texts(), QStringList{QStringLiteral("Session 'Lab' can not be removed.\nEvery slot / "
                                                              "connecter pair must have at least one session defied.")});
        QCOMPARE(sessions.Removals(), 0);

        Select(sessions.table, Broken);
        Click(sessions.page.get(), "removeSession_pushButton");
        QCOMPARE(answerer.Texts().last(), QStringLiteral("Are you sure you want to delete session 'Spare'?"));
        QCOMPARE(UnitSessions(*bench->unit), (QList<quint32>{Shared, Alone}));
        QCOMPARE(Column(sessions.table, AdminDruneSessionsWidget::UuidColumn),
                 (QStringList{QStringLiteral("9"), QStringLiteral("7")}));
        QVERIFY(!bench->Unit()->SessionByUuid(Broken));

        QCOMPARE(sessions.Removals(), 1);
        // Now alone on its pair.
        Select(sessions.table, Shared);
        Click(sessions.page.get(), "removeSession_pushButton");
        QCOMPARE(answerer.Texts().last(), QStringLiteral("Session 'Bench' can not be removed.\nEvery slot / "
                                                         "connecter pair must have at least one session defied."));
        QCOMPARE(sessions.Removals(), 1);
    }

    void editRenamesTheSessionOnTheUnit()
    {
        SessionsPage sessions(*bench);
        Select(sessions.table, Shared);
        ModalAnswerer answerer;
        answerer.On(QStringLiteral("EditSessionDialog"), [](QWidget* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("name_lineEdit"))->setText(QStringLiteral("Renamed"));
            Click(dialog, "apply_pushButton");
        });
        Click(sessions.page.get(), "editSession_pushButton");
        QCOMPARE(Cell(sessions.table, RowOf(sessions.table, Shared), AdminDruneSessionsWidget::NameColumn),
                 QStringLiteral("Renamed"));
        auto client = StandinFixture::Connect(*bench->unit, AdminName, AdminPassword);
        DcCfgSession onUnit;
        VERIFY_OK(client->SessionInfoByUuid(Shared, onUnit));
        QCOMPARE(onUnit.name, QStringLiteral("Renamed"));
    }

    // A clone gets the uuid the unit hands out, and the unit's list holds
    // it once.
    void cloneAddsASessionWithTheUnitsUuid()
    {
        SessionsPage sessions(*bench);
        Select(sessions.table, Shared);
        QString shownUuid;
        ModalAnswerer answerer;
        answerer.On(QStringLiteral("EditSessionDialog"), [&shownUuid](QWidget* dialog) {
            shownUuid = dialog->findChild<QLabel*>(QStringLiteral("uuid_label"))->text();
            dialog->findChild<QLineEdit*>(QStringLiteral("name_lineEdit"))->setText(QStringLiteral("Copy"));
            Click(dialog, "apply_pushButton");
        });
        Click(sessions.page.get(), "cloneSession_pushButton");
        QCOMPARE(shownUuid, QStringLiteral("10"));
        QCOMPARE(UnitSessions(*bench->unit), (QList<quint32>{Shared, Broken, Alone, 10}));
        int copies = 0;
        for (const DcCfgSession* session : bench->Unit()->sessions)
            copies += session->uuid == 10 ? 1 : 0;
        QCOMPARE(copies, 1);
        QCOMPARE(bench->Unit()->SessionByUuid(10)->name, QStringLiteral("Copy"));
        QCOMPARE(sessions.table->rowCount(), 4);
    }

    void closeGuestForcesTheGuestOff()
    {
        SessionsPage sessions(*bench);
        ModalAnswerer answerer;
        answerer.answer = QMessageBox::Yes;
        Select(sessions.table, Alone);
        Click(sessions.page.get(), "closeGuestConnection_pushButton");
        QCOMPARE(answerer.Texts(),
                 QStringList{QStringLiteral("Session 9 can not be closed because it is not in use.")});

        ZarRes res;
        auto alice = StandinFixture::Connect(*bench->unit, UserName, UserPassword, &res);
        VERIFY_OK(alice->SessionUse(Shared, DcGrpcClient::SessionConnect));
        sessions.page->PopulateTableFromDrune();
        QCOMPARE(Cell(sessions.table, RowOf(sessions.table, Shared), AdminDruneSessionsWidget::UserColumn), UserName);
        Select(sessions.table, Shared);
        Click(sessions.page.get(), "closeGuestConnection_pushButton");
        QCOMPARE(answerer.Texts().last(), QStringLiteral("Closing a session will disconnect the guest should one "
                                                         "still be connected.\nAre you sure you want to proceed?"));
        QCOMPARE(Cell(sessions.table, RowOf(sessions.table, Shared), AdminDruneSessionsWidget::UserColumn),
                 QStringLiteral("-"));
        auto admin = StandinFixture::Connect(*bench->unit, AdminName, AdminPassword);
        DcCfgSession onUnit;
        VERIFY_OK(admin->SessionInfoByUuid(Shared, onUnit));
        QVERIFY(!onUnit.state.inUse);
    }

private:
    std::unique_ptr<Bench> bench;
    int runs = 0;
};

class EditSessionDialogTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(admin.Start(QStringLiteral("editor"), ThreeSessions()));
        QVERIFY(admin.Login(AdminName, AdminPassword));
        QVERIFY(user.Start(QStringLiteral("editor-user"), ThreeSessions()));
        QVERIFY(user.Login(UserName, UserPassword));
        // The unit's session list as the sessions page reads it.
        AdminDruneSessionsWidget adminPage(admin.link);
        connect(&adminPage, &AdminDruneSessionsWidget::DcCmdSignal, admin.intf.get(), &DruneIntfBase::DcCmdSlot);
        adminPage.PopulateTableFromDrune();
        AdminDruneSessionsWidget userPage(user.link);
        connect(&userPage, &AdminDruneSessionsWidget::DcCmdSignal, user.intf.get(), &DruneIntfBase::DcCmdSlot);
        userPage.PopulateTableFromDrune();
        QCOMPARE(user.Unit()->sessions.size(), 3);
    }

    void allowedUsersFilterAndAllowAll()
    {
        DcCfgSession record(*admin.Unit()->SessionByUuid(Shared));
        record.allowAllUsers = false;
        record.allowedUsers = QStringList{UserName};
        EditSessionDialog dialog(admin.link, &record);
        connect(&dialog, &EditSessionDialog::DcCmdSignal, admin.intf.get(), &DruneIntfBase::DcCmdSlot);
        dialog.SetUpdateMode(true);
        dialog.show();
        auto* list = dialog.findChild<QListView*>(QStringLiteral("allowedUsers_listView"));
        auto* model = static_cast<QStandardItemModel*>(list->model());
        auto* filter = dialog.findChild<QLineEdit*>(QStringLiteral("allowedUsersFilter_lineEdit"));
        auto* allowAll = dialog.findChild<QCheckBox*>(QStringLiteral("allowAllUsers_checkBox"));
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->item(0)->text(), AdminName);
        QVERIFY(ShowsIcon(model->item(0), QStringLiteral(":/ZarBaseIcons/resources/icons/circle-32-red.png")));
        QVERIFY(ShowsIcon(model->item(1), QStringLiteral(":/ZarBaseIcons/resources/icons/circle-32-green.png")));
        QVERIFY(!dialog.findChild<QFrame*>(QStringLiteral("status_frame"))->isVisible());

        // Clicking twice gives the user's state back.
        dialog.UserChanged(model->index(0, 0));
        QCOMPARE(dialog.AllowedUsers(), (QStringList{UserName, AdminName}));
        QVERIFY(ShowsIcon(model->item(0), QStringLiteral(":/ZarBaseIcons/resources/icons/circle-32-green.png")));
        dialog.UserChanged(model->index(0, 0));
        QCOMPARE(dialog.AllowedUsers(), QStringList{UserName});

        // Case-sensitive substring; clearing shows all again.
        filter->setText(QStringLiteral("adm"));
        QCOMPARE(model->rowCount(), 1);
        filter->setText(QStringLiteral("Adm"));
        QCOMPARE(model->rowCount(), 0);
        filter->clear();
        QCOMPARE(model->rowCount(), 2);
        QVERIFY(ShowsIcon(model->item(1), QStringLiteral(":/ZarBaseIcons/resources/icons/circle-32-green.png")));

        allowAll->setChecked(true);
        QVERIFY(!list->isEnabled());
        QVERIFY(!dialog.findChild<QLabel*>(QStringLiteral("allowedUsers_label"))->isEnabled());
        QVERIFY(filter->isEnabled());
        // A new filter sets the box back to the session's stored flag.
        filter->setText(QStringLiteral("a"));
        QVERIFY(!allowAll->isChecked());
        QVERIFY(list->isEnabled());
        dialog.close();
    }

    void notFunctionalShowsItsStatusAndLastLogicalUnit()
    {
        DcCfgSession record(*admin.Unit()->SessionByUuid(Broken));
        auto* second = new DcCfgLogicalUnit;
        second->uuid = 4242;
        second->name = QStringLiteral("Second LU");
        second->usedLanes = {3};
        record.AddLogicalUnit(second);
        EditSessionDialog dialog(admin.link, &record);
        connect(&dialog, &EditSessionDialog::DcCmdSignal, admin.intf.get(), &DruneIntfBase::DcCmdSlot);
        dialog.SetUpdateMode(true);
        dialog.show();
        QVERIFY(dialog.findChild<QFrame*>(QStringLiteral("status_frame"))->isVisible());
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("statusText_label"))->text(), QStringLiteral("Link down"));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("logicalUnits_label"))->text(), QStringLiteral("2"));
        auto* unitEditor = dialog.findChild<QWidget*>(QStringLiteral("logicalUnit0_widget"));
        QCOMPARE(unitEditor->findChild<QLabel*>(QStringLiteral("uuid_label"))->text(), QStringLiteral("4242"));
        QCOMPARE(unitEditor->findChild<QLabel*>(QStringLiteral("slot_label"))->text(), QStringLiteral("-"));
        dialog.close();
    }

    // The unit refuses a standard user's update: the record is restored
    // as shown after every failed Apply and the dialog stays.
    void failedUpdateRestoresTheRecordEachTime()
    {
        DcCfgSession* session = user.Unit()->SessionByUuid(Shared);
        const QString name = session->name;
        EditSessionDialog dialog(user.link, session);
        connect(&dialog, &EditSessionDialog::DcCmdSignal, user.intf.get(), &DruneIntfBase::DcCmdSlot);
        dialog.SetUpdateMode(true);
        dialog.show();
        auto* nameEdit = dialog.findChild<QLineEdit*>(QStringLiteral("name_lineEdit"));
        for (int attempt = 0; attempt < 2; ++attempt) {
            nameEdit->setText(QStringLiteral("Taken over %1").arg(attempt));
            Click(&dialog, "apply_pushButton");
            QCOMPARE(session->name, name);
            QVERIFY(dialog.isVisible());
        }
        dialog.close();
        auto client = StandinFixture::Connect(*user.unit, AdminName, AdminPassword);
        DcCfgSession onUnit;
        VERIFY_OK(client->SessionInfoByUuid(Shared, onUnit));
        QCOMPARE(onUnit.name, name);
    }

    // After a refused add the dialog has no record: Apply sends nothing.
    void failedAddDropsTheRecord()
    {
        auto* copy = new DcCfgSession(*user.Unit()->SessionByUuid(Shared));
        EditSessionDialog dialog(user.link, copy);
        connect(&dialog, &EditSessionDialog::DcCmdSignal, user.intf.get(), &DruneIntfBase::DcCmdSlot);
        QSignalSpy sent(&dialog, &EditSessionDialog::DcCmdSignal);
        dialog.SetAddMode(true);
        dialog.show();
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("uuid_label"))->text(), QStringLiteral("10"));
        Click(&dialog, "apply_pushButton");
        QVERIFY(!dialog.Session());
        QVERIFY(dialog.isVisible());
        const int count = sent.count();
        Click(&dialog, "apply_pushButton");
        QCOMPARE(sent.count(), count);
        QCOMPARE(user.Unit()->sessions.size(), 3);
        dialog.close();
    }

private:
    Bench admin;
    Bench user;
};

ZAR_TEST(SessionAdminTest)
ZAR_TEST(EditSessionDialogTest)
#include "tst_sessionadmin.moc"
