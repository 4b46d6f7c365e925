#include "ZarTest.h"

#include "common/ReturnMessages.h"
#include "common/ZarRes.h"

class ZarResTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void severityMapsToMessageType_data()
    {
        QTest::addColumn<int>("severity");
        QTest::addColumn<int>("type");
        QTest::newRow("debug") << 1 << int(ZarLog::Debug);
        QTest::newRow("info") << 2 << int(ZarLog::Info);
        QTest::newRow("warning") << 3 << int(ZarLog::Warning);
        QTest::newRow("error") << 4 << int(ZarLog::Error);
        QTest::newRow("critical") << 5 << int(ZarLog::CriticalError);
        QTest::newRow("zero") << 0 << int(ZarLog::Info);
        QTest::newRow("six") << 6 << int(ZarLog::Info);
    }
    void severityMapsToMessageType()
    {
        QFETCH(int, severity);
        QFETCH(int, type);
        QCOMPARE(int(ZarRes::SeverityToMessageType(severity)), type);
    }

    void defaultResultIsEmptyAndClearsBox()
    {
        ZarRes res;
        QVERIFY(!res.HasError());
        QVERIFY(res.showMsgBox);
        int type = 77;
        bool box = true;
        QCOMPARE(res.MessagesText(true, &type, &box), QString());
        QCOMPARE(type, 0);
        QCOMPARE(box, false);
    }

    void unknownErrorCodeText()
    {
        ZarRes res;
        res.AddErrorCode(0);
        QVERIFY(res.IsEmpty());
        res.AddErrorCode(0x12345678);
        QCOMPARE(res.Count(), 1);
        QCOMPARE(res.Entry(0).text, QStringLiteral("Unkown error. (ERROR : 0x12345678)"));
        QCOMPARE(res.Entry(0).severity, 4);
        QVERIFY(!res.Entry(0).msgBox);
        QVERIFY(res.HasError());
    }

    void errorTableTextAndLowerCaseCode()
    {
        ZarRes::ErrorTexts().insert(0x9009000Au, QStringLiteral("Known failure."));
        ZarRes res;
        res.AddErrorCode(0x9009000A);
        QCOMPARE(res.Entry(0).text, QStringLiteral("Known failure. (ERROR : 0x9009000a)"));
        ZarRes::ErrorTexts().remove(0x9009000Au);
    }

    void addErrorAndAddMessage()
    {
        ZarRes res;
        res.AddError(0, QStringLiteral("ignored"));
        QVERIFY(res.IsEmpty());
        res.AddError(0x1F, QStringLiteral("Broken"), 5, true);
        QCOMPARE(res.Entry(0).text, QStringLiteral("Broken (ERROR : 0x0000001f)"));
        QCOMPARE(res.Entry(0).severity, 5);
        QVERIFY(res.Entry(0).msgBox);

        res.AddMessage(0);
        QCOMPARE(res.Count(), 1);
        res.AddMessage(0x80010001, 3);
        QCOMPARE(res.Entry(1).text,
                 QStringLiteral("Failed to open project file in write mode.\nMessage id : 0x80010001"));
        QCOMPARE(res.Entry(1).severity, 3);
    }

    void warningsOnlyAreNotAnError()
    {
        ZarRes warnings;
        warnings.AddError(1, QStringLiteral("w1"), 3);
        warnings.AddError(2, QStringLiteral("w2"), 3);
        QVERIFY(!warnings.HasError());

        ZarRes appended;
        appended.Append(warnings);
        QCOMPARE(appended.Count(), 0);

        ZarRes merged;
        merged.AddMessages(warnings);
        QCOMPARE(merged.Count(), 2);

        ZarRes assigned;
        assigned = warnings;
        QCOMPARE(assigned.Count(), 2);
    }

    void appendTakesEverySeverityOfAFailingResult()
    {
        ZarRes failing;
        failing.AddError(1, QStringLiteral("debug"), 1);
        failing.AddError(2, QStringLiteral("error"), 4);
        failing.showMsgBox = false;
        ZarRes target;
        target.Append(failing);
        QCOMPARE(target.Codes(), (QList<quint32>{1, 2}));
        QVERIFY(target.showMsgBox);  // Append leaves the flag alone
    }

    void assignmentAccumulatesAndTakesBoxFlag()
    {
        ZarRes two;
        two.AddError(2, QStringLiteral("a"));
        two.AddError(3, QStringLiteral("b"));
        two.showMsgBox = false;
        ZarRes one;
        one.AddError(1, QStringLiteral("first"));
        one = two;
        QCOMPARE(one.Codes(), (QList<quint32>{1, 2, 3}));
        QVERIFY(!one.showMsgBox);

        one = one;  // self-assignment keeps the entries as they are
        QCOMPARE(one.Count(), 3);
    }

    void copyIsDeep()
    {
        ZarResV<int> res(7);
        res.AddError(5, QStringLiteral("x"));
        ZarResV<int> copy(res);
        QCOMPARE(copy.value, 7);
        copy.MessagesText(true);
        QVERIFY(copy.Entry(0).shown);
        QVERIFY(!res.Entry(0).shown);
    }

    void sameCodeIsTakenOncePerCall()
    {
        ZarRes res;
        res.AddError(9, QStringLiteral("one"));
        res.AddError(9, QStringLiteral("two"));
        QCOMPARE(res.MessagesText(true), QStringLiteral("one (ERROR : 0x00000009)"));
        QVERIFY(res.Entry(0).shown);
        QVERIFY(!res.Entry(1).shown);
        QCOMPARE(res.MessagesText(true), QStringLiteral("two (ERROR : 0x00000009)"));
        QCOMPARE(res.MessagesText(true), QString());
    }

    void messagesTextWithoutMarkingKeepsEntries()
    {
        ZarRes res;
        res.AddError(9, QStringLiteral("one"));
        QCOMPARE(res.MessagesText(false), res.MessagesText(false));
        QVERIFY(!res.Entry(0).shown);
    }

    void typeAndBoxCombine_data()
    {
        QTest::addColumn<int>("sev1");
        QTest::addColumn<bool>("box1");
        QTest::addColumn<int>("sev2");
        QTest::addColumn<bool>("box2");
        QTest::addColumn<bool>("resultBox");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("box");
        QTest::newRow("error+critical, boxes allowed") << 4 << false << 5 << true << true << 3 << true;
        QTest::newRow("error+critical, boxes off") << 4 << false << 5 << true << false << 3 << false;
        QTest::newRow("no entry asks for a box") << 4 << false << 4 << false << true << 2 << false;
        // Plain numeric order: Debug (4) outranks Critical error (3).
        QTest::newRow("debug outranks critical") << 1 << false << 5 << false << true << 4 << false;
    }
    void typeAndBoxCombine()
    {
        QFETCH(int, sev1);
        QFETCH(bool, box1);
        QFETCH(int, sev2);
        QFETCH(bool, box2);
        QFETCH(bool, resultBox);
        QFETCH(int, type);
        QFETCH(bool, box);
        ZarRes res;
        res.AddError(1, QStringLiteral("first"), sev1, box1);
        res.AddError(2, QStringLiteral("second"), sev2, box2);
        res.showMsgBox = resultBox;
        int gotType = -1;
        bool gotBox = res.showMsgBox;
        const QString text = res.MessagesText(true, &gotType, &gotBox);
        QCOMPARE(text, QStringLiteral("first (ERROR : 0x00000001)\nsecond (ERROR : 0x00000002)"));
        QCOMPARE(gotType, type);
        QCOMPARE(gotBox, box);
    }

    void reportingConventionReportsOnceAcrossLayers()
    {
        ZarRes inner;
        inner.AddError(4, QStringLiteral("deep failure"));
        ZarRes middle;
        middle.Append(inner);
        ZarLog::MessageType type;
        bool box;
        QCOMPARE(middle.TakeReport(&type, &box), QStringLiteral("deep failure (ERROR : 0x00000004)"));
        QCOMPARE(type, ZarLog::Error);
        ZarRes outer;
        outer.Append(middle);
        QCOMPARE(outer.TakeReport(&type, &box), QString());
    }
};

ZAR_TEST(ZarResTest)
#include "tst_zarres.moc"
