// A unit's state and session table read from a real stand-in unit process
// on loopback: the session that serves an IP's slot and connector becomes
// the IP's session number.

#include "HCaptureFixture.h"
#include "ZarTest.h"

#include "halvern/HalvernSettings.h"
#include "halvern/HSession.h"
#include "standins/unit/DruneStandinProcess.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

namespace {
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}  // namespace

class DruneStateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void upUnitGivesItsSessionsToTheIps()
    {
        HCaptureFixture fx;
        QVERIFY(HAccountStore::WritePassword(HalvernCfg::Drune, QStringLiteral("secret")));
        DruneStandinProcess unit(ZarTest::ScratchDir() + QStringLiteral("/unit"));
        unit.config[QStringLiteral("users")] = QJsonArray{DruneStandinProcess::User("admin", "secret", 1)};
        QJsonObject logical{{"uuid", 17}, {"name", "lu"}, {"notes", ""}, {"connectors", QJsonArray{QJsonArray{1, 1}}},
                            {"memory", 1024}, {"usedLanes", QJsonArray{0}}, {"captureUnits", QJsonArray()}};
        QJsonObject session{{"uuid", 7},           {"name", "s7"},          {"notes", ""},
                            {"allowAllUsers", true}, {"allowedUsers", QJsonArray()}, {"isFunctional", true},
                            {"statusMessage", ""},  {"logicalUnits", QJsonArray{logical}}};
        unit.config[QStringLiteral("sessions")] = QJsonArray{session};
        QVERIFY(unit.Start());

        HDrune* alpha = fx.project.Drunes().All().first();
        bool up = false;
        ZarRes res = alpha->CheckState(&fx.project, QHostAddress::LocalHost, true, &up, unit.DmtPort());
        QVERIFY2(!res.HasError(), qPrintable(res.MessagesText(false)));
        QVERIFY(up && alpha->Up());
        qint32 sessionId = -1;
        qint32 logicalUnit = -1;
        QVERIFY(alpha->SessionOfIp(fx.ip1, &sessionId, &logicalUnit));
        QCOMPARE(sessionId, 7);
        QCOMPARE(logicalUnit, 17);
        // IP 2 sits on slot 2: no session serves it.
        sessionId = -1;
        QVERIFY(!alpha->SessionOfIp(fx.ip2, &sessionId, nullptr));
        QCOMPARE(sessionId, -1);

        HCapture capture(&fx.project);
        QVERIFY(capture.CreateSessions().IsEmpty());
        QCOMPARE(capture.Sessions()->Items().first()->GetSessionId(), 7);
        QCOMPARE(capture.Sessions()->Items().first()->SecondNumber(), 17);

        // A wrong password: the unit refuses the login, which is all the
        // user is told, and the unit counts as not up; no password at all:
        // no login is tried.
        QVERIFY(HAccountStore::WritePassword(HalvernCfg::Drune, QStringLiteral("wrong")));
        const ZarRes refused = alpha->CheckState(&fx.project, QHostAddress::LocalHost, true, &up, unit.DmtPort());
        QCOMPARE(refused.Codes(), QList<quint32>{HDrune::ErrLoginRefused});
        QCOMPARE(refused.Entry(0).text, QStringLiteral("Login refused by Alpha: wrong user name or password"));
        QVERIFY(!up && !alpha->Up());
        QCOMPARE(alpha->StateText(), QStringLiteral("Login refused."));
        QVERIFY(HAccountStore::WritePassword(HalvernCfg::Drune, QString()));
        const int refusedBefore = ReadFile(unit.LogFile()).count("Refused login");
        const ZarRes noPassword = alpha->CheckState(&fx.project, QHostAddress::LocalHost, true, &up, unit.DmtPort());
        QCOMPARE(noPassword.Codes(), QList<quint32>{HalvernCfg::ErrNoPassword});
        QCOMPARE(ReadFile(unit.LogFile()).count("Refused login"), refusedBefore);
        QVERIFY(HAccountStore::WritePassword(HalvernCfg::Drune, QStringLiteral("secret")));

        // A unit that cannot be asked reads "?" and is not up.
        unit.Kill();
        res.DeleteMessages();
        res = alpha->CheckState(&fx.project, QHostAddress::LocalHost, false, &up, unit.DmtPort());
        QVERIFY(res.HasError());
        QVERIFY(!up);
        QCOMPARE(alpha->StateText(), QStringLiteral("?"));
    }
};

ZAR_TEST(DruneStateTest)
#include "tst_drunestate.moc"
