// A selected unit's IP section and IP cards: the slot and connector
// choices a unit offers, the named slot requests, the list's height, and
// the add and close marks as the user clicks them.

#include "UnitPanelFixture.h"

#include "halvern/HCaptureActions.h"
#include "halvern/ui/HIpWidget.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Slots 0 and 1; slot 1 has connectors 2 and 4.
QMap<qint32, QList<HSlotConnector>> TwoSlots()
{
    return {{1, {HSlotConnector{2, 10, 11}, HSlotConnector{4, 12, 13}}}, {0, {HSlotConnector{0, 1, 1}}}};
}

}  // namespace

class IpCardsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void choicesFollowTheSlotTable_data()
    {
        QTest::addColumn<qint32>("slot");
        QTest::addColumn<qint32>("connector");
        QTest::addColumn<QString>("shownSlot");
        QTest::addColumn<QStringList>("connectors");
        QTest::addColumn<qint32>("slotAfter");
        QTest::addColumn<qint32>("connectorAfter");
        QTest::newRow("offered place kept") << 1 << 4 << "1" << QStringList({"2", "4"}) << 1 << 4;
        QTest::newRow("unoffered slot takes the first") << 7 << 0 << "0" << QStringList({"0"}) << 0 << 0;
        QTest::newRow("unoffered connector takes the shown one") << 1 << 9 << "1" << QStringList({"2", "4"}) << 1 << 2;
    }
    void choicesFollowTheSlotTable()
    {
        QFETCH(qint32, slot);
        QFETCH(qint32, connector);
        HalvernCfg project;
        HIp ip(true);
        ip.SetSlot(slot);
        ip.SetConnector(connector);
        HIpWidget card(&project, &ip);
        QSignalSpy actions(&card, &HIpWidget::Action);
        // An empty table changes nothing.
        card.UpdateChoices({});
        QCOMPARE(card.SlotBox()->count(), 0);
        QCOMPARE(ip.Slot(), slot);
        card.UpdateChoices(TwoSlots());
        QCOMPARE(Items(card.SlotBox()), QStringList({"0", "1"}));
        QTEST(card.SlotBox()->currentText(), "shownSlot");
        QTEST(Items(card.ConnectorBox()), "connectors");
        QTEST(ip.Slot(), "slotAfter");
        QTEST(ip.Connector(), "connectorAfter");
        // The refill queues nothing.
        QCOMPARE(actions.count(), 0);
    }

    void setSlotAndConnector()
    {
        HalvernCfg project;
        HIp ip(true);
        ip.SetSlot(1);
        ip.SetConnector(2);
        HIpWidget card(&project, &ip);
        card.UpdateChoices(TwoSlots());
        QSignalSpy actions(&card, &HIpWidget::Action);
        ZarRes res = card.SetSlot(3);
        QCOMPARE(res.Count(), 1);
        QCOMPARE(res.Entry(0).code, 0x83008002u);
        QCOMPARE(res.Entry(0).text, QStringLiteral("Slot number 3 is invalid."));
        QCOMPARE(ip.Slot(), 1);
        // (A result's assignment appends: fresh results each time.)
        QVERIFY(card.SetConnector(4).IsEmpty());
        QCOMPARE(ip.Connector(), 4);
        const ZarRes refused = card.SetConnector(5);
        QCOMPARE(refused.Entry(0).code, 0x83008003u);
        QCOMPARE(refused.Entry(0).text, QStringLiteral("Connector number 5 is invalid."));
        QCOMPARE(ip.Connector(), 4);
        QVERIFY(card.SetSlot(0).IsEmpty());
        QCOMPARE(ip.Slot(), 0);
        // Each change asks for new sessions.
        QCOMPARE(actions.count(), 2);
        for (const QList<QVariant>& action : actions)
            delete action.at(0).value<HAction*>();
    }

    void projectFileEdits()
    {
        HalvernCfg project;
        HIp ip(true);
        HIpWidget card(&project, &ip);
        QList<qint32> queued;
        connect(&card, &HIpWidget::Action, this, [&](HAction* action) {
            queued << action->Type();
            delete action;
        });
        card.SetProjectFile(QStringLiteral("/d/board.dpf"));
        QCOMPARE(ip.ProjectFile(), QStringLiteral("/d/board.dpf"));
        QCOMPARE(queued, QList<qint32>({HActionType::Capture, HActionType::DpfProject}));
        // The same path once read: nothing; not read yet: read again.
        queued.clear();
        ip.SetProjectRead(true);
        card.SetProjectFile(QStringLiteral("/d/board.dpf"));
        QVERIFY(queued.isEmpty());
        ip.SetProjectRead(false);
        card.SetProjectFile(QStringLiteral("/d/board.dpf"));
        QCOMPARE(queued.size(), 2);
        QCOMPARE(card.ProjectFileEdit()->styleSheet(), QStringLiteral("color: #CF0000;"));
    }

    void listHeightAndPositions()
    {
        HalvernCfg project;
        HIpList ips(true);
        HIpListLayout layout(&project);
        layout.SetIpList(&ips);
        for (int i = 0; i < 3; ++i)
            layout.AppendIp(new HIp(true));
        QCOMPARE(ips.Items().size(), 3);
        QVERIFY(layout.CardAt(2));
        QVERIFY(!layout.CardAt(3));
        const int h = layout.CardAt(0)->sizeHint().height();
        const QMargins m = layout.contentsMargins();
        QCOMPARE(layout.sizeHint().height(), m.top() + m.bottom() + 3 * h + 2 * layout.spacing());
        layout.RemoveAt(3);
        QCOMPARE(layout.Count(), 3);
        layout.RemoveAt(1);
        QCOMPARE(layout.Count(), 2);
        // The IP list is the engine's to change.
        QCOMPARE(ips.Items().size(), 3);
        qint32 index = -1;
        layout.GetItemIndex(ips.Items().at(2), &index);
        QCOMPARE(index, 2);
    }

    void addAndCloseMarks()
    {
        UnitPanelFixture fx;
        HDrune* unit = fx.AddUnit("u", "10.0.0.1");
        fx.Selected()->InsertDrune(-1, unit);
        HDruneWidget* card = fx.Selected()->CardAt(0);
        QVERIFY(ZarTest::WaitFor([&] { return card->Section()->isVisible(); }));
        QVERIFY(!card->Section()->IsExpanded());
        QCOMPARE(card->Section()->Title(), QStringLiteral("Selected IPs (0)"));
        // The add mark waits for its action: the IP is there on return.
        QTest::mouseClick(card->Section()->AddMark(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        QCOMPARE(unit->Ips().Items().size(), 1);
        QCOMPARE(card->IpCardCount(), 1);
        QVERIFY(card->Section()->IsExpanded());
        QCOMPARE(card->Section()->Title(), QStringLiteral("Selected IPs (1)"));
        fx.Selected()->HideAllIps();
        QVERIFY(!card->Section()->IsExpanded());
        fx.Selected()->ShowAllIps();
        QVERIFY(card->Section()->IsExpanded());

        HIpWidget* ipCard = card->IpCardAt(0);
        QVERIFY(ZarTest::WaitFor([&] { return ipCard->CloseMark()->isVisible(); }));
        QTest::mouseClick(ipCard->CloseMark(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        QVERIFY(fx.Settle());
        QCOMPARE(unit->Ips().Items().size(), 0);
        QCOMPARE(card->IpCardCount(), 0);
        QCOMPARE(card->Section()->Title(), QStringLiteral("Selected IPs (0)"));
    }
};

ZAR_TEST(IpCardsTest)
#include "tst_ipcards.moc"
