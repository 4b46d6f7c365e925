// The IP tree as the user meets it: rows for the project's capture units
// and data groups, adding through the add rows, renaming with F2, removing
// with the row's button, the Delete key and the confirmation, the limits,
// the IP type switch, and the script operations.
#include "CaptureFixture.h"

#include "coreinsertion/IPTree.h"

#include "common/AppPersistentSettings.h"
#include "common/ZarLabels.h"
#include "tests/insertion/ModalDialogs.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>

namespace {

struct TreeFixture
{
    explicit TreeFixture(int units = 1, int flow = 0)
    {
        project.CoreInsertion()->SetIpType(0);
        for (int i = 0; i < units; ++i)
            project.CoreInsertion()->CaptureUnits()->AddCaptureUnit(true);
        tree.resize(300, 500);
        tree.Init(project.CoreInsertion(), flow);
        tree.Rebuild();
        tree.show();
        // Removals ask unless told not to.
        AppPersistentSettings settings;
        settings.setValue(QLatin1String(IPTree::ConfirmCaptureUnitKey), false);
        settings.setValue(QLatin1String(IPTree::ConfirmDataGroupKey), false);
    }
    ~TreeFixture()
    {
        AppPersistentSettings settings;
        settings.remove(QLatin1String(IPTree::ConfirmCaptureUnitKey));
        settings.remove(QLatin1String(IPTree::ConfirmDataGroupKey));
    }

    CfgDBCaptureUnits* Units() { return project.CoreInsertion()->CaptureUnits(); }
    QStringList Rows()
    {
        QStringList rows;
        for (int i = 0; i < tree.topLevelItemCount(); ++i) {
            QTreeWidgetItem* unit = tree.topLevelItem(i);
            rows.append(tree.RowWidget(unit)->Name());
            for (int j = 0; j < unit->childCount(); ++j)
                rows.append(QStringLiteral("  ") + tree.RowWidget(unit->child(j))->Name());
        }
        return rows;
    }
    // Double-clicks a row, as the user does to add or rename.
    void DoubleClick(QTreeWidgetItem* item)
    {
        const QPoint at = tree.visualItemRect(item).center();
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    CfgDB project;
    IPTree tree;
};

}  // namespace

class IPTreeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { ZarMsgBox::setGuiEnabled(false); }

    void rowsFollowTheProject()
    {
        TreeFixture f(2);
        f.Units()->CaptureUnitAt(1)->AddDataGroup();
        f.tree.Rebuild();
        QCOMPARE(f.Rows(), (QStringList{"Capture Unit 1", "  Data Group 1", "  Double click to add Data Group",
                                        "Capture Unit 2", "  Data Group 1", "  Data Group 2",
                                        "  Double click to add Data Group", "Double click to add Capture Unit"}));
    }

    void addingThroughTheAddRow()
    {
        TreeFixture f(3);
        QSignalSpy updated(&f.tree, &IPTree::CfgUpdated);
        QSignalSpy count(&f.tree, &IPTree::NrOfCaptureUnitsChanged);
        f.DoubleClick(f.tree.topLevelItem(3));
        QVERIFY(f.tree.Editor());
        QCOMPARE(f.tree.Editor()->text(), QStringLiteral("Capture Unit 4"));
        QTest::keyClick(f.tree.Editor(), Qt::Key_Return);
        QCOMPARE(f.Units()->Count(), 4);
        QCOMPARE(f.Units()->CaptureUnitAt(3)->Name(), QStringLiteral("Capture Unit 4"));
        QCOMPARE(f.Units()->CaptureUnitAt(3)->NrOfDataGroups(), 1);
        QCOMPARE(updated.size(), 1);
        QCOMPARE(count.last().first().toInt(), 4);
        QCOMPARE(f.tree.currentItem(), f.tree.topLevelItem(3));
        QVERIFY(f.tree.RowWidget(f.tree.topLevelItem(4))->IsAddRow());
    }

    void sixteenCaptureUnitsAreTheLimit()
    {
        TreeFixture f(16);
        BoxTexts boxes;
        QCOMPARE(f.tree.AddCaptureUnitNamed(QStringLiteral("more")), -1);
        QCOMPARE(f.Units()->Count(), 16);
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY(boxes.texts.first().contains(QStringLiteral("The maximum number of capture units has been reached.")));
        QVERIFY(f.tree.RowWidget(f.tree.topLevelItem(16))->IsAddRow());
    }

    void sixteenDataGroupsAreTheLimit()
    {
        TreeFixture f(1);
        f.tree.setCurrentItem(f.tree.topLevelItem(0));
        for (int i = 2; i <= 16; ++i)
            QCOMPARE(f.tree.AddDataGroupNamed(QStringLiteral("g%1").arg(i)), 0);
        BoxTexts boxes;
        QCOMPARE(f.tree.AddDataGroupNamed(QStringLiteral("g17")), -1);
        QCOMPARE(f.Units()->CaptureUnitAt(0)->NrOfDataGroups(), 16);
        QCOMPARE(boxes.texts.size(), 1);
        QCOMPARE(f.tree.topLevelItem(0)->childCount(), 17);
    }

    void renamingWithF2()
    {
        TreeFixture f(2);
        f.tree.setCurrentItem(f.tree.topLevelItem(1));
        f.tree.setFocus();
        QTest::keyClick(&f.tree, Qt::Key_F2);
        QVERIFY(f.tree.Editor());
        f.tree.Editor()->setText(QStringLiteral("Fast"));
        QTest::keyClick(f.tree.Editor(), Qt::Key_Return);
        QCOMPARE(f.Units()->CaptureUnitAt(1)->Name(), QStringLiteral("Fast"));
        QCOMPARE(f.tree.RowWidget(f.tree.topLevelItem(1))->Name(), QStringLiteral("Fast"));

        // An empty name shows the default one again.
        QCOMPARE(f.tree.RenameCurrentItem(QString()), 0);
        QCOMPARE(f.tree.RowWidget(f.tree.topLevelItem(1))->Name(), QStringLiteral("Capture Unit 2"));

        // Escape puts the row back.
        f.tree.setCurrentItem(f.tree.topLevelItem(0)->child(0));
        QTest::keyClick(&f.tree, Qt::Key_F2);
        f.tree.Editor()->setText(QStringLiteral("never"));
        QTest::keyClick(f.tree.Editor(), Qt::Key_Escape);
        QVERIFY(!f.tree.Editor());
        QCOMPARE(f.tree.RowWidget(f.tree.topLevelItem(0)->child(0))->Name(), QStringLiteral("Data Group 1"));
        QVERIFY(f.Units()->CaptureUnitAt(0)->DataGroupAt(0)->Name().isEmpty());

        // A data group named with blanks alone keeps its numbered name, in
        // the tree and in the file.
        f.tree.setCurrentItem(f.tree.topLevelItem(0)->child(0));
        QTest::keyClick(&f.tree, Qt::Key_F2);
        f.tree.Editor()->setText(QStringLiteral("   "));
        QTest::keyClick(f.tree.Editor(), Qt::Key_Return);
        QCOMPARE(f.tree.RowWidget(f.tree.topLevelItem(0)->child(0))->Name(), QStringLiteral("Data Group 1"));
        QCOMPARE(f.Units()->CaptureUnitAt(0)->DataGroupAt(0)->DisplayName(), QStringLiteral("Data Group 1"));
    }

    void theLastCaptureUnitStays()
    {
        TreeFixture f(1);
        IPTreeItem* row = f.tree.RowWidget(f.tree.topLevelItem(0));
        // Hovering keeps the button hidden; a click on the row shows it.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(row, &enter);
        QVERIFY(!row->RemoveButton()->isVisible());
        QTest::mouseClick(row, Qt::LeftButton);
        QVERIFY(row->RemoveButton()->isVisible());
        BoxTexts boxes;
        QTest::mouseClick(row->RemoveButton(), Qt::LeftButton);
        QCOMPARE(f.Units()->Count(), 1);
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY(boxes.texts.first().contains(QStringLiteral("An Zarnith IP shall always have at least one capture unit.")));
    }

    void removeButtonOfADataGroup()
    {
        TreeFixture f(1);
        f.tree.setCurrentItem(f.tree.topLevelItem(0));
        f.tree.AddDataGroupNamed(QStringLiteral("second"));
        QSignalSpy groupSelected(&f.tree, &IPTree::DataGroupSelected);
        f.tree.setCurrentItem(f.tree.topLevelItem(0)->child(0));
        IPTreeItem* row = f.tree.RowWidget(f.tree.topLevelItem(0)->child(0));
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(row, &enter);
        QVERIFY(row->RemoveButton()->isVisible());
        groupSelected.clear();
        QTest::mouseClick(row->RemoveButton(), Qt::LeftButton);
        QCOMPARE(f.Units()->CaptureUnitAt(0)->NrOfDataGroups(), 1);
        QCOMPARE(f.Units()->CaptureUnitAt(0)->DataGroupAt(0)->Name(), QStringLiteral("second"));
        // The page is told which group it shows now.
        QVERIFY(!groupSelected.isEmpty());
        QCOMPARE(groupSelected.last().at(1).toInt(), 1);
    }

    void confirmationAnsweredNoWithDontAskAgain()
    {
        TreeFixture f(2);
        AppPersistentSettings().remove(QLatin1String(IPTree::ConfirmCaptureUnitKey));
        WhenShown<ConfirmRemoveDialog>([](ConfirmRemoveDialog* dialog) {
            dialog->findChild<QCheckBox*>(QStringLiteral("autoConfirm_checkBox"))->setChecked(true);
            QCOMPARE(dialog->Text(), QStringLiteral("Confirm removing capture unit."));
            Press(dialog, "no_pushButton");
        });
        f.tree.setCurrentItem(f.tree.topLevelItem(1));
        f.tree.setFocus();
        QTest::keyClick(&f.tree, Qt::Key_Delete);
        QCOMPARE(f.Units()->Count(), 2);
        // Next time no dialog: removed at once.
        f.tree.setCurrentItem(f.tree.topLevelItem(1));
        QTest::keyClick(&f.tree, Qt::Key_Delete);
        QCOMPARE(f.Units()->Count(), 1);
    }

    void extendedWidthIpKeepsOneGroup()
    {
        TreeFixture f(2);
        f.tree.setCurrentItem(f.tree.topLevelItem(0));
        f.tree.AddDataGroupNamed(QStringLiteral("b"));
        f.project.CoreInsertion()->SetIpType(1);
        f.tree.IpTypeChanged(1);
        QCOMPARE(f.Units()->CaptureUnitAt(0)->NrOfDataGroups(), 1);
        QCOMPARE(f.tree.topLevelItem(0)->childCount(), 1);
        bool canRemove = true;
        f.tree.CanRemove(f.tree.RowWidget(f.tree.topLevelItem(0)->child(0)), canRemove);
        QVERIFY(!canRemove);
        f.project.CoreInsertion()->SetIpType(0);
        f.tree.IpTypeChanged(0);
        QCOMPARE(f.tree.topLevelItem(0)->childCount(), 2);
        QVERIFY(f.tree.RowWidget(f.tree.topLevelItem(0)->child(1))->IsAddRow());
    }

    void rtlFlowAnnouncesNewGroupCounts()
    {
        TreeFixture rtl(1, 1);
        QSignalSpy rtlCount(&rtl.tree, &IPTree::NewNrOfDataGroups);
        rtl.tree.setCurrentItem(rtl.tree.topLevelItem(0));
        rtl.tree.AddDataGroupNamed(QString());
        QCOMPARE(rtlCount.size(), 1);
        QCOMPARE(rtlCount.first().first().toInt(), 2);

        TreeFixture netlist(1, 0);
        QSignalSpy netlistCount(&netlist.tree, &IPTree::NewNrOfDataGroups);
        netlist.tree.setCurrentItem(netlist.tree.topLevelItem(0));
        netlist.tree.AddDataGroupNamed(QString());
        QCOMPARE(netlistCount.size(), 0);
    }

    void scriptNamesAndSelection()
    {
        TreeFixture f(0);
        QCOMPARE(f.tree.CaptureUnitNames(), QString());
        QCOMPARE(f.tree.AddCaptureUnitNamed(QStringLiteral("A")), 0);
        QCOMPARE(f.tree.AddCaptureUnitNamed(QStringLiteral("B")), 0);
        QCOMPARE(f.tree.CaptureUnitNames(), QStringLiteral("\"A\" \"B\""));
        QCOMPARE(f.tree.SelectCaptureUnitNamed(QStringLiteral("A")), 0);
        QCOMPARE(f.tree.SelectCaptureUnitNamed(QStringLiteral("C")), -1);
        QVERIFY(f.tree.IsCaptureUnitCurrent(false));
        QCOMPARE(f.tree.AddDataGroupNamed(QStringLiteral("x")), 0);
        QVERIFY(f.tree.IsDataGroupCurrent(false));
        QCOMPARE(f.tree.DataGroupNames(), QStringLiteral("\"Data Group 1\" \"x\""));
        QString name;
        f.tree.CurrentItemName(name);
        QCOMPARE(name, QStringLiteral("x"));
        QCOMPARE(f.tree.SelectDataGroupNamed(QStringLiteral("Data Group 1")), 0);
        QCOMPARE(f.tree.RemoveDataGroupNamed(QStringLiteral("nope")), -1);
        QCOMPARE(f.tree.RemoveDataGroupNamed(QStringLiteral("x")), 0);
        QCOMPARE(f.tree.RemoveDataGroupNamed(QStringLiteral("Data Group 1")), -1);
        QCOMPARE(f.tree.RemoveCaptureUnitNamed(QStringLiteral("B")), 0);
        QCOMPARE(f.tree.RemoveCaptureUnitNamed(QStringLiteral("A")), -1);
        QCOMPARE(f.tree.CaptureUnitNames(), QStringLiteral("\"A\""));
        f.tree.setCurrentItem(f.tree.topLevelItem(1));
        QVERIFY(!f.tree.IsCaptureUnitCurrent(false));
        QVERIFY(f.tree.IsCaptureUnitCurrent(true));
    }

    void selectionTellsThePage()
    {
        TreeFixture f(2);
        QSignalSpy unit(&f.tree, &IPTree::CaptureUnitSelected);
        QSignalSpy group(&f.tree, &IPTree::DataGroupSelected);
        QTest::mouseClick(f.tree.viewport(), Qt::LeftButton, Qt::NoModifier,
                          f.tree.visualItemRect(f.tree.topLevelItem(1)->child(0)).center());
        QCOMPARE(unit.last().first().toInt(), 2);
        QCOMPARE(group.last().at(0).toInt(), 2);
        QCOMPARE(group.last().at(1).toInt(), 1);
        group.clear();
        f.tree.setCurrentItem(f.tree.topLevelItem(1)->child(1));  // the add row
        QCOMPARE(group.size(), 0);
        unit.clear();
        f.tree.setCurrentItem(f.tree.topLevelItem(2));  // the add-capture-unit row
        QCOMPARE(unit.size(), 0);
        // Arrow keys do not move the current row.
        f.tree.setCurrentItem(f.tree.topLevelItem(0));
        QTest::keyClick(&f.tree, Qt::Key_Down);
        QCOMPARE(f.tree.currentItem(), f.tree.topLevelItem(0));
    }
};

ZAR_TEST(IPTreeTest)
#include "tst_iptree.moc"
