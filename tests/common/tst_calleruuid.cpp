// The hand-over of the uuid a started program's callers name: through the
// environment, taken out of it by the program that reads it, so that the
// programs it starts in turn do not inherit it.

#include "ZarTest.h"

#include "common/CallerUuid.h"

#include <QProcessEnvironment>

class CallerUuidHandOverTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        qunsetenv(CallerUuid::HandOverVariable);
        qunsetenv(CallerUuid::OtherMachinesVariable);
    }

    void takenFromTheEnvironment_data()
    {
        QTest::addColumn<QByteArray>("handed");  // null: not set
        QTest::addColumn<QByteArray>("otherMachines");
        QTest::addColumn<bool>("given");
        QTest::addColumn<QString>("uuid");  // empty: names nobody
        QTest::addColumn<bool>("elsewhere");
        const QByteArray id = "0f4c2b3a-5d6e-4f70-8192-a3b4c5d6e7f8";
        QTest::newRow("nothing handed over") << QByteArray() << QByteArray() << false << QString() << false;
        QTest::newRow("a uuid") << id << QByteArray() << true << QString::fromLatin1(id) << false;
        QTest::newRow("a uuid in braces") << "{" + id + "}" << QByteArray() << true << QString::fromLatin1(id) << false;
        QTest::newRow("for other machines") << id << QByteArray("1") << true << QString::fromLatin1(id) << true;
        QTest::newRow("any other mark is none") << id << QByteArray("yes") << true << QString::fromLatin1(id) << false;
        QTest::newRow("no uuid names nobody") << QByteArray("abc") << QByteArray() << true << QString() << false;
        QTest::newRow("a uuid and more names nobody") << id + "0" << QByteArray() << true << QString() << false;
        QTest::newRow("empty names nobody") << QByteArray("") << QByteArray() << true << QString() << false;
    }
    void takenFromTheEnvironment()
    {
        QFETCH(QByteArray, handed);
        QFETCH(QByteArray, otherMachines);
        QFETCH(bool, given);
        QFETCH(QString, uuid);
        QFETCH(bool, elsewhere);
        if (!handed.isNull())
            qputenv(CallerUuid::HandOverVariable, handed);
        if (!otherMachines.isNull())
            qputenv(CallerUuid::OtherMachinesVariable, otherMachines);
        const CallerUuid::HandOver taken = CallerUuid::TakeHandedOver();
        QCOMPARE(taken.given, given);
        QCOMPARE(taken.uuid, uuid.isEmpty() ? QUuid() : QUuid(uuid));
        QCOMPARE(taken.otherMachines, elsewhere);
        // Gone: a program started next does not inherit it.
        QVERIFY(!qEnvironmentVariableIsSet(CallerUuid::HandOverVariable));
        QVERIFY(!qEnvironmentVariableIsSet(CallerUuid::OtherMachinesVariable));
        QVERIFY(!QProcessEnvironment::systemEnvironment().contains(QString::fromLatin1(CallerUuid::HandOverVariable)));
    }

    // What a starter puts in, the started program takes out.
    void handedToAProgram()
    {
        const QUuid uuid = QUuid::createUuid();
        QProcessEnvironment environment;
        environment.insert(QString::fromLatin1(CallerUuid::OtherMachinesVariable), QStringLiteral("1"));
        CallerUuid::HandTo(environment, uuid);
        QCOMPARE(environment.value(QString::fromLatin1(CallerUuid::HandOverVariable)), uuid.toString(QUuid::WithoutBraces));
        QVERIFY(!environment.contains(QString::fromLatin1(CallerUuid::OtherMachinesVariable)));
        CallerUuid::HandTo(environment, uuid, true);
        QCOMPARE(environment.value(QString::fromLatin1(CallerUuid::OtherMachinesVariable)), QStringLiteral("1"));
        for (const QString& name : {QString::fromLatin1(CallerUuid::HandOverVariable),
                                    QString::fromLatin1(CallerUuid::OtherMachinesVariable)})
            qputenv(name.toLatin1().constData(), environment.value(name).toLocal8Bit());
        const CallerUuid::HandOver taken = CallerUuid::TakeHandedOver();
        QVERIFY(taken.given);
        QCOMPARE(taken.uuid, uuid);
        QVERIFY(taken.otherMachines);
    }
};

ZAR_TEST(CallerUuidHandOverTest)
#include "tst_calleruuid.moc"
