// Pointer files (.rsdf) opened through the panel's load action, against a
// stand-in unit process on loopback: the database is read on the unit
// through its remote file operations; a pointer to another unit is refused
// while one is connected; a host asked to connect confirms with the user.
#include "ZarTest.h"

#include "PanelFixture.h"
#include "../insertion/ModalDialogs.h"
#include "../unitclient/ClientFixture.h"

#include "common/ZarMsgBox.h"
#include "sdf/RsdfFileInfo.h"
#include "viewer/widgets/ConfirmDruneConnection.h"
#include "viewer/model/ShellActions.h"
#include "viewer/widgets/Syrinth.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QThread>

#include <memory>

using namespace ClientFixture;

namespace {

const QString RemotePath = QStringLiteral("HOME/sdf/waves.sdf");

// A pointer file to RemotePath; address and user only when given.
QString WritePointer(const QString& address, const QString& user)
{
    RsdfFileInfo info;
    info.SetFilePath(RemotePath);
    if (!address.isEmpty())
        info.SetIpAddress(QHostAddress(address));
    info.SetUser(user);
    const QString path = FreshPath(QStringLiteral("capture%1.rsdf"));
    return info.Write(path) == 0 ? path : QString();
}

// Presses the button of the next message box once it shows; its text is
// kept.
std::shared_ptr<QString> AnswerMessageBox(QMessageBox::StandardButton button)
{
    auto text = std::make_shared<QString>();
    WhenShown<QMessageBox>([text, button](QMessageBox* box) {
        *text = box->text();
        box->button(button)->click();
    });
    return text;
}

}  // namespace

class tst_WavePanelRemote : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        unit = StandinFixture::Start(QStringLiteral("viewer-unit"), ClientFixture::Config());
        QVERIFY(unit);
        const QString local = NewSdf();
        QVERIFY(WriteFile(unit->HomeFolder() + QStringLiteral("/sdf/waves.sdf"), ReadFile(local)));
    }
    void cleanupTestCase() { unit.reset(); }

    // With the unit connected: a pointer naming it, or no unit at all,
    // opens the database on it; one naming another unit is refused.
    void openWithUnitConnected_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opens");
        QTest::newRow("pointer names the connected unit") << QString("127.0.0.1") << true;
        QTest::newRow("pointer without address") << QString() << true;
        QTest::newRow("pointer names another unit") << QString("127.0.0.2") << false;
    }
    void openWithUnitConnected()
    {
        QFETCH(QString, address);
        QFETCH(bool, opens);
        DruneIntf intf(false, nullptr);
        Isolate(intf.Client(), *unit, QStringLiteral("connected-client"));
        DcCfgLink* link = AddUnit(intf);
        QVERIFY(link);
        VERIFY_OK(ConnectUser(intf, link, UserName, UserPassword));

        PanelFixture f;
        f.panel.SetRemoteFileIntf(&intf, &intf);
        int asked = 0;
        QObject::connect(&f.panel, &WavePanel::ConnectDrune, &f.panel,
                         [&asked](QHostAddress, QString, qint32* result) {
                             ++asked;
                             *result = -1;
                         });
        QSignalSpy changed(&f.panel, &WavePanel::DataBaseChanged);
        const QString pointer = WritePointer(address, address.isEmpty() ? QString() : UserName);
        QVERIFY(!pointer.isEmpty());
        QVERIFY(f.Act(ShellActions::LoadFile(pointer)));

        QCOMPARE(asked, 0);
        QVERIFY(ZarTest::WaitFor([&] { return f.target.Trace() == "lock0 unlock0"; }));
        if (opens) {
            QCOMPARE(f.panel.DataBase(), RemotePath);
            QCOMPARE(RowNames(f.panel.DataBaseState().Cfg()), QStringList({"data", "a", "b", "c", "nib"}));
            QCOMPARE(f.panel.VisibleRange(), (WaveSampleRange{0, 63}));
            QVERIFY(ZarTest::WaitFor([&] { return changed.count() == 1; }));
            QCOMPARE(changed.at(0).at(0).toString(), pointer);
            QCOMPARE(changed.at(0).at(1).toBool(), true);
            QVERIFY(f.messages.isEmpty());
        } else {
            QVERIFY(f.panel.DataBase().isEmpty());
            QCOMPARE(changed.count(), 0);
            QCOMPARE(f.messages.size(), 1);
            QVERIFY2(f.messages.first().contains("127.0.0.2") && f.messages.first().contains(pointer),
                     qPrintable(f.messages.first()));
        }
        VERIFY_OK(Disconnect(intf, link));
    }

    // No unit connected: the host is asked, on the GUI thread, to connect
    // the unit the pointer names; the user confirms, the host connects,
    // and the database opens on that unit.
    void hostConnectsTheNamedUnitAfterConfirmation()
    {
        DruneIntf intf(false, nullptr);
        Isolate(intf.Client(), *unit, QStringLiteral("asked-client"));
        PanelFixture f;
        f.panel.SetRemoteFileIntf(&intf, &intf);
        QString asked;
        bool onGuiThread = false;
        QObject::connect(&f.panel, &WavePanel::ConnectDrune, &f.panel,
                         [&](QHostAddress address, QString user, qint32* result) {
                             asked = address.toString() + QLatin1Char(' ') + user;
                             onGuiThread = QThread::currentThread() == qApp->thread();
                             *result = ConfirmDruneConnection(
                                 nullptr, address, user, [&](const QHostAddress&, const QString& name) {
                                     DcCfgLink* link = AddUnit(intf);
                                     if (!link || ConnectUser(intf, link, name, UserPassword).HasError())
                                         return -1;
                                     return 0;
                                 });
                             // Whatever follows is not answered by the test.
                             ZarMsgBox::setGuiEnabled(false);
                         });
        const QString pointer = WritePointer(QStringLiteral("127.0.0.1"), UserName);
        ZarMsgBox::setGuiEnabled(true);
        auto question = AnswerMessageBox(QMessageBox::Yes);
        const bool acted = f.Act(ShellActions::LoadFile(pointer));
        ZarMsgBox::setGuiEnabled(false);
        QVERIFY(acted);
        QCOMPARE(asked, QStringLiteral("127.0.0.1 alice"));
        QVERIFY(onGuiThread);
        QVERIFY2(question->contains("127.0.0.1") && question->contains("alice"), qPrintable(*question));
        QVERIFY(intf.IsUnitConnected());
        QCOMPARE(f.panel.DataBase(), RemotePath);
        f.panel.CloseFile(false);
        VERIFY_OK(Disconnect(intf, intf.Client()->Cfg()->Links().first()));
    }

    // Declined, or without boxes, nothing is sent to the address; the
    // refusal is logged and the open goes on without a unit.
    void declinedConnectionIsLogged_data()
    {
        QTest::addColumn<bool>("boxes");
        QTest::newRow("user declines") << true;
        QTest::newRow("message boxes off") << false;
    }
    void declinedConnectionIsLogged()
    {
        QFETCH(bool, boxes);
        DruneIntf intf(false, nullptr);
        PanelFixture f;
        f.panel.SetRemoteFileIntf(&intf, &intf);
        int connects = 0;
        QObject::connect(&f.panel, &WavePanel::ConnectDrune, &f.panel,
                         [&](QHostAddress address, QString user, qint32* result) {
                             *result = ConfirmDruneConnection(nullptr, address, user,
                                                              [&](const QHostAddress&, const QString&) {
                                                                  ++connects;
                                                                  return 0;
                                                              });
                             ZarMsgBox::setGuiEnabled(false);
                         });
        QSignalSpy logs(&f.panel, &WavePanel::Log);
        ZarMsgBox::setGuiEnabled(boxes);
        if (boxes)
            AnswerMessageBox(QMessageBox::No);
        const bool acted = f.Act(ShellActions::LoadFile(WritePointer(QStringLiteral("127.0.0.1"), UserName)));
        ZarMsgBox::setGuiEnabled(false);
        QVERIFY(acted);
        QCOMPARE(connects, 0);
        QVERIFY(!intf.IsUnitConnected());
        QVERIFY(f.panel.DataBase().isEmpty());
        QStringList lines;
        for (const QList<QVariant>& log : logs)
            lines << log.at(0).toString();
        QVERIFY2(lines.contains("Failed to connect to Drune '127.0.0.1' with username 'alice'."),
                 qPrintable(lines.join('\n')));
        QVERIFY(ZarTest::WaitFor([&] { return f.target.Trace() == "lock0 unlock0"; }));
    }

    // In a window the request reaches the host through the window's own
    // signal, while the host can still answer through the pointer.
    void theWindowPassesTheRequestToItsHost()
    {
        DruneIntf intf(false, nullptr);
        SyrinthPersistentSettings settings(FreshPath(QStringLiteral("window%1.ini")));
        Syrinth window(nullptr, &settings);
        window.SetRemoteFileIntf(&intf, &intf);
        ZarMsgBox::setGuiEnabled(false);
        QString asked;
        bool onGuiThread = false;
        QObject::connect(&window, &Syrinth::ConnectDrune, &window,
                         [&](QHostAddress address, QString user, qint32* result) {
                             asked = address.toString() + QLatin1Char(' ') + user;
                             onGuiThread = QThread::currentThread() == qApp->thread();
                             *result = -1;
                         });
        bool done = false;
        bool success = true;
        window.LoadSdfFile(WritePointer(QStringLiteral("127.0.0.1"), UserName), &done, &success);
        const bool answered = ZarTest::WaitFor([&] { return done; });
        ZarMsgBox::setGuiEnabled(true);
        QVERIFY(answered);
        QCOMPARE(asked, QStringLiteral("127.0.0.1 alice"));
        QVERIFY(onGuiThread);
        QVERIFY(!success);
    }

    // A pointer without address or user cannot be connected: a warning,
    // and the open goes on.
    void pointerWithoutAddressWarns()
    {
        DruneIntf intf(false, nullptr);
        PanelFixture f;
        f.panel.SetRemoteFileIntf(&intf, &intf);
        int asked = 0;
        QObject::connect(&f.panel, &WavePanel::ConnectDrune, &f.panel,
                         [&asked](QHostAddress, QString, qint32*) { ++asked; });
        QSignalSpy logs(&f.panel, &WavePanel::Log);
        const QString pointer = WritePointer(QString(), QString());
        QVERIFY(f.Act(ShellActions::LoadFile(pointer)));
        QCOMPARE(asked, 0);
        QStringList lines;
        for (const QList<QVariant>& log : logs)
            lines << log.at(0).toString();
        QVERIFY2(lines.contains(QStringLiteral("Rsdf file '%1' does not contain a value IP address or username to "
                                               "connect to a Drune.")
                                    .arg(pointer)),
                 qPrintable(lines.join('\n')));
    }

private:
    std::unique_ptr<DruneStandinProcess> unit;
};

ZAR_TEST(tst_WavePanelRemote)
#include "tst_wavepanelremote.moc"
