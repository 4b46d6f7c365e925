// The stand-in unit's limit on wrong passwords, on a clock of the test's:
// which tries are taken when, for an account and for a source (a client
// address here), and how a flood of refusals reaches the log.

#include "ZarTest.h"

#include "standins/unit/StandinLoginLimiter.h"

namespace {

const QString A = QStringLiteral("10.0.0.1");
const QString B = QStringLiteral("10.0.0.2");

class Limiter
{
public:
    Limiter() : limiter(StandinLoginSettings(), [this] { return now; }) {}

    // A try taken and found wrong; false when it was not taken.
    bool Wrong(const QString& account, const QString& address)
    {
        if (limiter.Begin(account, address) != 0)
            return false;
        limiter.Finish(account, address, false);
        return true;
    }

    qint64 now = 1000000;
    StandinLoginLimiter limiter;
};

}  // namespace

class StandinLoginLimiterTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fiveWrongTriesAreFreeThenTheDelayDoubles()
    {
        Limiter l;
        for (int i = 0; i < 5; ++i)
            QVERIFY(l.Wrong(QStringLiteral("alice"), A));
        for (const qint64 delay : {250, 500, 1000, 2000, 4000, 4000}) {
            QCOMPARE(l.limiter.Begin(QStringLiteral("alice"), A), delay);
            l.now += delay - 1;
            QCOMPARE(l.limiter.Begin(QStringLiteral("alice"), A), qint64(1));
            l.now += 1;
            QVERIFY(l.Wrong(QStringLiteral("alice"), A));
        }
    }

    void rightPasswordWorksOnceTheDelayHasPassed()
    {
        Limiter l;
        for (int i = 0; i < 5; ++i)
            QVERIFY(l.Wrong(QStringLiteral("alice"), A));
        // Too soon: refused whatever the password.
        QCOMPARE(l.limiter.Begin(QStringLiteral("alice"), A), qint64(250));
        l.now += 250;
        QCOMPARE(l.limiter.Begin(QStringLiteral("alice"), A), qint64(0));
        l.limiter.Finish(QStringLiteral("alice"), A, true);
        // The account is clear from anywhere; the address keeps its count.
        for (int i = 0; i < 5; ++i)
            QVERIFY(l.Wrong(QStringLiteral("alice"), B));
        QVERIFY(l.Wrong(QStringLiteral("bob"), A));
        QCOMPARE(l.limiter.Begin(QStringLiteral("carol"), A), qint64(500));
    }

    void parallelTriesAreTakenOneAtATime()
    {
        Limiter l;
        // The free tries may be checked side by side, the next only alone.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(l.limiter.Begin(QStringLiteral("alice"), A), qint64(0));
        QVERIFY(l.limiter.Begin(QStringLiteral("alice"), A) > 0);
        QVERIFY(l.limiter.Begin(QStringLiteral("bob"), A) > 0);
        for (int i = 0; i < 5; ++i)
            l.limiter.Finish(QStringLiteral("alice"), A, false);
        l.now += 250;
        QCOMPARE(l.limiter.Begin(QStringLiteral("alice"), A), qint64(0));
        QVERIFY(l.limiter.Begin(QStringLiteral("alice"), A) > 0);
        l.limiter.Finish(QStringLiteral("alice"), A, false);
        QCOMPARE(l.limiter.Begin(QStringLiteral("alice"), A), qint64(500));
    }

    // Someone guessing holds back its own source and, for the sources that
    // failed, the account it tries; a source without failures is checked
    // at once, and its right password gets in however much the other
    // guesses. Tries it sends side by side are not all clean: the first is
    // checked at once, the others wait for the account's pace.
    void aCleanSourceIsCheckedAtOnce()
    {
        Limiter l;
        for (int i = 0; i < 5; ++i)
            QVERIFY(l.Wrong(QStringLiteral("alice"), A));
        QCOMPARE(l.limiter.Begin(QStringLiteral("alice"), A), qint64(250));
        // While a try of the guesser is being checked, too.
        l.now += 250;
        QCOMPARE(l.limiter.Begin(QStringLiteral("alice"), A), qint64(0));
        QCOMPARE(l.limiter.Begin(QStringLiteral("alice"), B), qint64(0));
        QVERIFY(l.limiter.Begin(QStringLiteral("alice"), B) > 0);
        l.limiter.Finish(QStringLiteral("alice"), A, false);
        l.limiter.Finish(QStringLiteral("alice"), B, true);
        // The guesser keeps its own count.
        QCOMPARE(l.limiter.Begin(QStringLiteral("alice"), A), qint64(500));
        // A source that has failed once tries a guessed account at its pace.
        const QString C = QStringLiteral("10.0.0.3");
        for (int i = 0; i < 5; ++i)
            QVERIFY(l.Wrong(QStringLiteral("bob"), QStringLiteral("10.0.2.%1").arg(i)));
        QVERIFY(l.Wrong(QStringLiteral("bob"), C));
        QCOMPARE(l.limiter.Begin(QStringLiteral("bob"), C), qint64(500));
        QCOMPARE(l.limiter.Begin(QStringLiteral("bob"), QStringLiteral("10.0.0.4")), qint64(0));
    }

    void accountsAndAddressesAreHeldApart_data()
    {
        QTest::addColumn<QStringList>("accounts");   // of the five wrong tries
        QTest::addColumn<QStringList>("addresses");  // from where
        QTest::addColumn<QString>("heldAccount");
        QTest::addColumn<QString>("heldAddress");
        QTest::addColumn<QString>("freeAccount");
        QTest::addColumn<QString>("freeAddress");
        const QStringList fiveA{A, A, A, A, A};
        QTest::newRow("an address trying many accounts")
            << QStringList{"u1", "u2", "u3", "u4", "u5"} << fiveA << "u6" << A << "u6" << B;
        // The account's pace holds back the sources that failed, not one
        // that has not.
        QTest::newRow("an account tried from many addresses")
            << QStringList{"alice", "alice", "alice", "alice", "alice"}
            << QStringList{"10.0.1.1", "10.0.1.2", "10.0.1.3", "10.0.1.4", "10.0.1.5"} << "alice"
            << "10.0.1.1"
            << "alice"
            << "10.0.1.6";
        QTest::newRow("names that are no accounts count for their address")
            << QStringList{"", "", "", "", ""} << fiveA << "" << A << "alice" << B;
    }
    void accountsAndAddressesAreHeldApart()
    {
        QFETCH(QStringList, accounts);
        QFETCH(QStringList, addresses);
        QFETCH(QString, heldAccount);
        QFETCH(QString, heldAddress);
        QFETCH(QString, freeAccount);
        QFETCH(QString, freeAddress);
        Limiter l;
        for (int i = 0; i < accounts.size(); ++i)
            QVERIFY(l.Wrong(accounts.at(i), addresses.at(i)));
        QCOMPARE(l.limiter.Begin(heldAccount, heldAddress), qint64(250));
        QCOMPARE(l.limiter.Begin(freeAccount, freeAddress), qint64(0));
    }

    void aQuietMinuteForgetsTheFailures()
    {
        Limiter l;
        for (int i = 0; i < 6; ++i) {
            QVERIFY(l.Wrong(QStringLiteral("alice"), A));
            l.now += 250;
        }
        l.now += 60000;
        for (int i = 0; i < 5; ++i)
            QVERIFY(l.Wrong(QStringLiteral("alice"), A));
        QCOMPARE(l.limiter.Begin(QStringLiteral("alice"), A), qint64(250));
    }

    void refusalsInAFloodAreOneLineWithACount()
    {
        Limiter l;
        QVERIFY(l.limiter.LogRefusal(A));
        for (int i = 0; i < 3; ++i)
            QVERIFY(!l.limiter.LogRefusal(A));
        QVERIFY(l.limiter.LogRefusal(B));
        l.now += 9999;
        QVERIFY(l.limiter.DueLines().isEmpty());
        l.now += 1;
        QCOMPARE(l.limiter.DueLines(), QStringList{QStringLiteral("Refused 3 more password tries from 10.0.0.1 within 10 s.")});
        QVERIFY(l.limiter.DueLines().isEmpty());
        // A new window opens with a line of its own.
        QVERIFY(l.limiter.LogRefusal(A));
        QVERIFY(!l.limiter.LogRefusal(A));
        QCOMPARE(l.limiter.DueLines(true),
                 QStringList{QStringLiteral("Refused 1 more password tries from 10.0.0.1 within 10 s.")});
    }

    void clientAddresses_data()
    {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("address");
        QTest::newRow("IPv4") << "ipv4:10.0.0.5:4711" << "10.0.0.5";
        QTest::newRow("IPv4 on IPv6") << "ipv6:[::ffff:10.0.0.5]:4711" << "10.0.0.5";
        QTest::newRow("IPv6, its /64") << "ipv6:[2001:db8:1:2:3:4:5:6]:4711" << "2001:db8:1:2::/64";
        QTest::newRow("another IPv6 host of that /64") << "ipv6:[2001:db8:1:2:ffff::9]:1" << "2001:db8:1:2::/64";
        QTest::newRow("no address") << "unix:/run/socket" << "unix:/run/socket";
    }
    void clientAddresses()
    {
        QFETCH(QString, peer);
        QFETCH(QString, address);
        QCOMPARE(StandinLoginLimiter::ClientAddress(peer.toStdString()), address);
    }
};

ZAR_TEST(StandinLoginLimiterTest)
#include "tst_standinloginlimiter.moc"
