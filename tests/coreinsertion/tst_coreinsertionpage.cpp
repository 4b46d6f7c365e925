#include "ZarTest.h"

#include "coreinsertion/CoreInsertion.h"

#include "common/AppEdition.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>

class CoreInsertionPageTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { AppEdition::Set(AppEdition::Kernwell); }

    void stepsSwitchTheShownPage()
    {
        AppEdition::Set(AppEdition::Kernwell);
        CoreInsertion page;
        QVERIFY(!page.findChild<QPushButton*>(QStringLiteral("designDebugging_pushButton")));
        QSignalSpy selects(&page, &CoreInsertion::SelectCoreInsertion);
        auto* eco = page.findChild<QPushButton*>(QStringLiteral("eco_pushButton"));
        QVERIFY(eco);
        eco->click();
        QCOMPARE(page.Steps()->currentWidget()->objectName(), QStringLiteral("eco_page"));
        QCOMPARE(selects.count(), 1);
        // Without a project no step is marked.
        QVERIFY(eco->styleSheet().isEmpty());
    }

    void clientEditionOffersDebugDesign()
    {
        AppEdition::Set(AppEdition::DruneClient);
        CoreInsertion page;
        auto* debug = page.findChild<QPushButton*>(QStringLiteral("designDebugging_pushButton"));
        QVERIFY(debug);
        QSignalSpy debugging(&page, &CoreInsertion::SelectDesignDebugging);
        QSignalSpy selects(&page, &CoreInsertion::SelectCoreInsertion);
        page.Steps()->setCurrentIndex(2);
        debug->click();
        QCOMPARE(debugging.count(), 1);
        QCOMPARE(selects.count(), 0);
        QCOMPARE(page.Steps()->currentIndex(), 2);
    }
};

ZAR_TEST(CoreInsertionPageTest)
#include "tst_coreinsertionpage.moc"
