// The System Configuration page as the user meets it: cards dragged between
// the Available and Selected lists, closed and edited, the page's buttons
// and modes, and the probe set-up, every change running as an action
// through the real queue and the unit action handler.

#include "UnitPanelFixture.h"

#include "halvern/ui/HIpWidget.h"

#include "common/ZarLineEdits.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

class UnitPanelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dragEncodingRoundTrips()
    {
        HDruneAction action(HDruneKind::Select);
        action.column = 0;
        action.second = 1;
        action.index = 3;
        action.target = -1;
        const QByteArray data = HDruneDrag::Encode(action);
        // Five big-endian 32-bit integers.
        QCOMPARE(data.toHex(), QByteArray("00000040000000000000000100000003ffffffff"));
        HDruneAction read(0);
        QVERIFY(HDruneDrag::Decode(data, read));
        QCOMPARE(read.Type(), 64);
        QCOMPARE(read.index, 3);
        QCOMPARE(read.target, -1);
        HDruneAction untouched(7);
        QVERIFY(!HDruneDrag::Decode(data.left(19), untouched));
        QCOMPARE(untouched.Type(), 7);
    }

    void onlyOneUnitCanBeSelected_data()
    {
        QTest::addColumn<qint32>("mode");
        QTest::addColumn<QString>("box");
        QTest::newRow("Drune mode") << qint32(HalvernCfg::Drune) << "Only one Drune can be selected.";
        QTest::newRow("Probe mode") << qint32(HalvernCfg::Probe) << "Only one Probe can be selected.";
    }
    void onlyOneUnitCanBeSelected()
    {
        QFETCH(qint32, mode);
        QFETCH(QString, box);
        UnitPanelFixture fx(mode);
        fx.AddUnit("a", "10.0.0.1");
        fx.AddUnit("b", "10.0.0.2");
        QVERIFY(fx.Drop(fx.Available(), 0, fx.Selected(), UnitPanelFixture::BelowCards(fx.Selected())));
        QVERIFY(fx.Settle());
        QCOMPARE(fx.Names(fx.project.Drunes().Selected()), QStringList({"a"}));
        QVERIFY(fx.Selected()->CardAt(0));
        QCOMPARE(fx.Selected()->CardAt(0)->CardKind(), qint32(HDruneWidget::SelectedCard));
        QVERIFY(fx.boxes.isEmpty());

        QVERIFY(fx.Drop(fx.Available(), 1, fx.Selected(), UnitPanelFixture::BelowCards(fx.Selected())));
        QVERIFY(fx.Settle());
        QCOMPARE(fx.boxes, QStringList({box}));
        QCOMPARE(fx.Names(fx.project.Drunes().Selected()), QStringList({"a"}));
    }

    void dropsOnTheAvailableList()
    {
        UnitPanelFixture fx;
        fx.AddUnit("a", "10.0.0.1");
        fx.AddUnit("b", "10.0.0.2");
        // An Available card dropped back on its own list changes nothing.
        QVERIFY(fx.Drop(fx.Available(), 0, fx.Available(), UnitPanelFixture::BelowCards(fx.Available())));
        QVERIFY(fx.Settle());
        QCOMPARE(fx.Names(fx.project.Drunes().All()), QStringList({"a", "b"}));
        QVERIFY(fx.boxes.isEmpty());

        // A selected unit dragged onto the Available list is deselected only.
        fx.Selected()->InsertDrune(-1, fx.project.Drunes().All().at(1));
        QVERIFY(fx.Drop(fx.Selected(), 0, fx.Available(), UnitPanelFixture::BelowCards(fx.Available())));
        QVERIFY(fx.Settle());
        QCOMPARE(fx.queued.count(HDruneKind::Deselect), 1);
        QCOMPARE(fx.Names(fx.project.Drunes().Selected()), QStringList());
        QCOMPARE(fx.Names(fx.project.Drunes().All()), QStringList({"a", "b"}));
    }

    void foreignDropsAreIgnored()
    {
        UnitPanelFixture fx;
        fx.AddUnit("a", "10.0.0.1");
        HDruneAction action(HDruneKind::Select);
        action.column = 0;
        action.index = 0;
        QMimeData mime;
        mime.setData(HDruneDrag::Format(), HDruneDrag::Encode(action));
        mime.setText(HDruneDrag::Text());
        // Another program's drag has no source in this one.
        QVERIFY(!fx.Selected()->Drop(&mime, QPoint(5, 5), nullptr));
        // Another text, or the text without action data.
        QMimeData other;
        other.setText(QStringLiteral("Halvern/AllSignalsTable/Signals"));
        QVERIFY(!fx.Selected()->Drop(&other, QPoint(5, 5), fx.Available()->CardAt(0)));
        QMimeData bare;
        bare.setText(HDruneDrag::Text());
        QVERIFY(!fx.Selected()->Drop(&bare, QPoint(5, 5), fx.Available()->CardAt(0)));
        QVERIFY(fx.Settle());
        QVERIFY(fx.project.Drunes().Selected().isEmpty());
    }

    void reorderLandsBeforeTheCardUnderTheCursor()
    {
        UnitPanelFixture fx;
        for (const char* name : {"a", "b", "c"})
            fx.Selected()->InsertDrune(-1, fx.AddUnit(name, QStringLiteral("10.0.0.%1").arg(name[0] - 'a' + 1)));
        QVERIFY(ZarTest::WaitFor([&] { return fx.Selected()->CardAt(2)->isVisible(); }));
        // "a" dropped on "c" lands just before "c".
        const QPoint onC = fx.Selected()->CardAt(2)->geometry().center();
        QVERIFY(fx.Drop(fx.Selected(), 0, fx.Selected(), onC));
        QVERIFY(fx.Settle());
        QCOMPARE(fx.Names(fx.project.Drunes().Selected()), QStringList({"b", "a", "c"}));
        QCOMPARE(fx.Selected()->CardAt(1)->Drune()->Name(), QStringLiteral("a"));
        // Below the cards: the end.
        QVERIFY(fx.Drop(fx.Selected(), 0, fx.Selected(), UnitPanelFixture::BelowCards(fx.Selected())));
        QVERIFY(fx.Settle());
        QCOMPARE(fx.Names(fx.project.Drunes().Selected()), QStringList({"a", "c", "b"}));
        QCOMPARE(fx.queued.count(HDruneKind::Reorder), 2);
    }

    void closingAnAvailableCardDeselectsItsUnit()
    {
        UnitPanelFixture fx;
        HDrune* a = fx.AddUnit("a", "10.0.0.1");
        fx.AddUnit("b", "10.0.0.2");
        fx.Selected()->InsertDrune(-1, a);
        HDruneWidget* card = fx.Available()->CardAt(0);
        QVERIFY(ZarTest::WaitFor([&] { return card->CloseMark()->isVisible(); }));
        QLabel* mark = card->CloseMark();
        // The label's margin beyond its picture is no close mark.
        const QPoint outside(mark->width() - 1, mark->height() - 1);
        const QPixmap picture = mark->pixmap(Qt::ReturnByValue);
        QVERIFY(picture.width() < mark->width() || picture.height() < mark->height());
        QTest::mouseClick(mark, Qt::LeftButton, Qt::NoModifier, outside);
        QVERIFY(fx.Settle());
        QCOMPARE(fx.queued.count(HDruneKind::Close), 0);

        QTest::mouseClick(mark, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        QVERIFY(fx.Settle());
        QCOMPARE(fx.Names(fx.project.Drunes().Selected()), QStringList());
        // The record stays with the project; its card leaves the list.
        QCOMPARE(fx.Available()->CardAt(0)->Drune()->Name(), QStringLiteral("b"));
        QVERIFY(!fx.Available()->CardAt(1));
    }

    void addDruneAppendsAFocusedEmptyCard()
    {
        UnitPanelFixture fx;
        fx.AddUnit("a", "10.0.0.1");
        QTest::mouseClick(fx.panel.findChild<QPushButton*>(QStringLiteral("addDrune_pushButton")), Qt::LeftButton);
        QCOMPARE(fx.project.Drunes().All().size(), 2);
        QVERIFY(fx.project.Drunes().All().at(1)->Name().isEmpty());
        QVERIFY(fx.project.Drunes().Selected().isEmpty());
        HDruneWidget* card = fx.Available()->CardAt(1);
        QVERIFY(ZarTest::WaitFor([&] { return card->isVisible(); }));
        QCOMPARE(card->NameEdit()->text(), QString());
        QCOMPARE(card->StateLabel()->text(), QStringLiteral("?"));
    }

    void rebuildKeepsOrderAndOneStretch()
    {
        UnitPanelFixture fx;
        for (const char* name : {"a", "b", "c"})
            fx.AddUnit(name, "10.0.0.1");
        fx.Available()->Rebuild();
        fx.Available()->Rebuild();
        QVBoxLayout* layout = qobject_cast<QVBoxLayout*>(fx.Available()->layout());
        QCOMPARE(layout->count(), 4);
        QVERIFY(layout->itemAt(3)->spacerItem());
        for (int i = 0; i < 3; ++i)
            QCOMPARE(fx.Available()->CardAt(i)->Drune(), fx.project.Drunes().All().at(i));
    }

    void nameAndAddressEdits()
    {
        UnitPanelFixture fx;
        HDrune* a = fx.AddUnit("a", "10.0.0.1");
        fx.AddUnit("b", "10.0.0.2");
        fx.Selected()->InsertDrune(-1, a);
        HDruneWidget* card = fx.Available()->CardAt(0);
        card->NameEdit()->setText(QStringLiteral("alpha"));
        Q_EMIT card->NameEdit()->editingFinished();
        QVERIFY(fx.Settle());
        QCOMPARE(a->Name(), QStringLiteral("alpha"));
        QCOMPARE(fx.Selected()->CardAt(0)->NameLabel()->text(), QStringLiteral("alpha"));
        QCOMPARE(fx.queued.count(HDruneKind::SyncName), 1);
        // On the Selected card the name edit sends nothing.
        fx.Selected()->CardAt(0)->SetName(QStringLiteral("alpha2"));
        QVERIFY(fx.Settle());
        QCOMPARE(fx.queued.count(HDruneKind::SyncName), 1);

        // The same address again: nothing at all.
        const int before = fx.queued.size();
        card->AddressEdit()->setText(QStringLiteral("10.0.0.1"));
        Q_EMIT card->AddressEdit()->editingFinished();
        QCOMPARE(fx.queued.size(), before);

        // Another unit's address: the box, the address kept, no recheck.
        card->AddressEdit()->setText(QStringLiteral("10.0.0.2"));
        Q_EMIT card->AddressEdit()->editingFinished();
        QVERIFY(fx.Settle());
        QCOMPARE(fx.boxes, QStringList({"IP address 10.0.0.2 is already used by Drune 'b'.\nPlease change the IP "
                                        "address or remove the newly added Drune."}));
        QCOMPARE(a->Address(), QHostAddress(QStringLiteral("10.0.0.2")));
        QCOMPARE(fx.queued.count(HDruneKind::CheckState), 0);
        QCOMPARE(fx.Selected()->CardAt(0)->AddressLabel()->text(), QStringLiteral("10.0.0.2"));
    }

    void stateChangeRepaintsBothCards()
    {
        UnitPanelFixture fx;
        HDrune* a = fx.AddUnit("a", "10.0.0.1");
        fx.Selected()->InsertDrune(-1, a);
        a->SetStateText(QStringLiteral("Booting."));
        a->SetUp(false);
        auto* change = new HDruneActionStateChanged(a->Address(), false);
        change->SetRunInGuiThread(true);
        fx.queue->Append(change);
        QVERIFY(fx.Settle());
        for (HDruneListWidget* list : {fx.Available(), fx.Selected()}) {
            QCOMPARE(list->CardAt(0)->StateLabel()->text(), QStringLiteral("Booting."));
            QCOMPARE(list->CardAt(0)->StateLabel()->styleSheet(), QStringLiteral("QFrame {    color: #CF0000; }"));
        }
        // Only the Available card logs the change.
        QCOMPARE(fx.logs, QStringList({"The state of Drune 'a' with IP address 10.0.0.1 changed to 'Booting.'."}));
    }

    void modesShowTheirBoxes()
    {
        UnitPanelFixture fx(HalvernCfg::Drune);
        QVERIFY(fx.panel.DruneBox()->isVisible());
        QVERIFY(!fx.panel.ProbeBox()->isVisible());
        QVERIFY(fx.panel.DruneBox()->title().isEmpty());
        fx.panel.SetMode(HalvernCfg::Probe);
        QVERIFY(!fx.panel.DruneBox()->isVisible());
        QVERIFY(fx.panel.ProbeBox()->isVisible());
        QVERIFY(fx.panel.ProbeBox()->title().isEmpty());
        QVERIFY(fx.panel.ProbeBox()->styleSheet().contains(QLatin1String("probeConfiguration=\"hidden\"")));
        fx.panel.SetMode(HalvernCfg::Undefined);
        QVERIFY(fx.panel.DruneBox()->isVisible() && fx.panel.ProbeBox()->isVisible());
        QCOMPARE(fx.panel.DruneBox()->title(), QStringLiteral("Configuration for Drune"));
        QCOMPARE(fx.panel.ProbeBox()->title(), QStringLiteral("Configuration for Probe"));
        QCOMPARE(fx.panel.layout()->contentsMargins(), QMargins(9, 9, 9, 9));
        fx.panel.SetMode(7);
        QVERIFY(!fx.panel.DruneBox()->isVisible() && !fx.panel.ProbeBox()->isVisible());
    }

    void probeSetUpMovesTheProbeWidgetsIntoTheBox()
    {
        UnitPanelFixture fx(HalvernCfg::Probe);
        fx.panel.SetupProbe();
        QCOMPARE(fx.Names(fx.project.Drunes().All()), QStringList({"Zarnith Probe"}));
        QCOMPARE(fx.Names(fx.project.Drunes().Selected()), QStringList({"Zarnith Probe"}));
        HDrune* probe = fx.project.Drunes().All().first();
        QCOMPARE(probe->Address(), QHostAddress(QHostAddress::LocalHost));
        QCOMPARE(probe->Ips().Items().size(), 1);
        QCOMPARE(probe->Ips().Items().first()->Name(), QStringLiteral("Zarnith IP"));

        fx.panel.RelocateForProbe();
        auto* edit = fx.panel.ProbeBox()->findChild<QLineEdit*>(QStringLiteral("projectFile_lineEdit"));
        auto* state = fx.panel.ProbeBox()->findChild<QLabel*>(QStringLiteral("stateValue_label"));
        QVERIFY(edit && state);
        QVERIFY(!fx.panel.ProbeBox()->findChild<QLineEdit*>(QStringLiteral("probeProjectFile_lineEdit"),
                                                            Qt::FindDirectChildrenOnly) ||
                ZarTest::WaitFor([&] {
                    return !fx.panel.ProbeBox()->findChild<QLineEdit*>(QStringLiteral("probeProjectFile_lineEdit"));
                }));
        QCOMPARE(state->text(), QStringLiteral("?"));
        // A second relocation without clearing changes nothing.
        fx.panel.RelocateForProbe();
        QCOMPARE(fx.panel.ProbeBox()->findChildren<QLineEdit*>(QStringLiteral("projectFile_lineEdit")).size(), 1);
        fx.panel.ClearProbeFields();
        QCOMPARE(edit->text(), QString());
        QCOMPARE(state->text(), QString());
    }
};

ZAR_TEST(UnitPanelTest)
#include "tst_unitpanel.moc"
