// The bus creation dialog as the user meets it: the proposed order and name
// for each rule, reordering by dragging, Apply, Cancel and the settings it
// keeps.
#include "ZarTest.h"

#include "WavesCfgFixture.h"

#include "viewer/model/BusProposal.h"
#include "viewer/widgets/CreateBusDialog.h"
#include "viewer/model/SyrinthPersistentSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <memory>
#include <vector>

namespace {

struct Members
{
    explicit Members(const QStringList& names)
    {
        quint32 id = 1;
        for (const QString& name : names) {
            waves.push_back(std::unique_ptr<WaveCfg>(NewWave(&tree, id++, name)));
            list.append(waves.back().get());
        }
    }
    static QString Names(const QVector<CfgObject*>& objects)
    {
        QStringList names;
        for (const CfgObject* object : objects)
            names << object->Name();
        return names.join(' ');
    }

    CfgTree tree;
    std::vector<std::unique_ptr<WaveCfg>> waves;
    QVector<CfgObject*> list;
};

QString Rows(QListWidget* list)
{
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows.join(' ');
}

}  // namespace

class CreateBusDialogTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void proposal_data()
    {
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<int>("order");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("name");
        QTest::newRow("original keeps the given order") << QStringList{"a", "b", "c"} << 0 << "a b c" << "a[2..0]";
        QTest::newRow("swapped reverses and names the new first")
            << QStringList{"a", "b", "c"} << 1 << "c b a" << "c[2..0]";
        QTest::newRow("detection sorts by index, highest first")
            << QStringList{"d[0]", "d[2]", "d[1]"} << 2 << "d[2] d[1] d[0]" << "d[2..0]";
        QTest::newRow("detection names the highest and lowest index")
            << QStringList{"x[4]", "x[5]"} << 2 << "x[5] x[4]" << "x[5..4]";
        QTest::newRow("detection with two bases keeps the given order")
            << QStringList{"d[0]", "e[1]"} << 2 << "d[0] e[1]" << "d[0][1..0]";
        QTest::newRow("detection takes the last brackets as the index")
            << QStringList{"data[7][3]", "data[7][2]"} << 2 << "data[7][3] data[7][2]" << "data[7][3..2]";
        QTest::newRow("detection without an index keeps the given order")
            << QStringList{"p", "q[1]"} << 2 << "p q[1]" << "p[1..0]";
        QTest::newRow("one member is never reordered") << QStringList{"z"} << 1 << "z" << "z[0..0]";
    }
    void proposal()
    {
        QFETCH(QStringList, members);
        QFETCH(int, order);
        QFETCH(QString, list);
        QFETCH(QString, name);
        Members m(members);
        const BusProposal proposal = ProposeBus(m.list, order);
        QCOMPARE(Members::Names(proposal.members), list);
        QCOMPARE(proposal.name, name);
    }

    void dialogShowsThePreferredRuleAndApplies()
    {
        SyrinthPersistentSettings settings(FreshPath(QStringLiteral("bus%1.ini")));
        settings.SetBusSignalOrder(1);
        Members m({"a", "b", "c"});
        CreateBusDialog dialog(&m.list, &settings);
        auto* box = dialog.findChild<QComboBox*>("signalOrder_comboBox");
        auto* name = dialog.findChild<QLineEdit*>("busName_lineEdit");
        auto* rows = dialog.findChild<QListWidget*>("signals_listWidget");
        QVERIFY(box && name && rows);
        QCOMPARE(box->currentText(), QString("Swapped list"));
        QCOMPARE(name->text(), QString("c[2..0]"));
        QCOMPARE(Rows(rows), QString("c b a"));
        QCOMPARE(Members::Names(m.list), QString("c b a"));

        // Back to the given order, and the choice is kept.
        box->setCurrentIndex(0);
        QCOMPARE(name->text(), QString("a[2..0]"));
        QCOMPARE(Rows(rows), QString("a b c"));
        QCOMPARE(settings.BusSignalOrder(), 0);

        // The last row dragged to the top becomes the most significant.
        QListWidgetItem* last = rows->takeItem(2);
        rows->insertItem(0, last);
        dialog.findChild<QPushButton*>("apply_pushButton")->click();
        QVERIFY(dialog.Applied());
        QCOMPARE(Members::Names(m.list), QString("c a b"));
        QCOMPARE(dialog.BusName(), QString("a[2..0]"));
    }

    void cancelLeavesTheAppliedFlagClear()
    {
        Members m({"a", "b"});
        CreateBusDialog dialog(&m.list, nullptr);
        dialog.findChild<QPushButton*>("cancel_pushButton")->click();
        QVERIFY(!dialog.Applied());
        QCOMPARE(Members::Names(m.list), QString("a b"));
    }

    void dontShowAgainTurnsTheDialogOff()
    {
        SyrinthPersistentSettings settings(FreshPath(QStringLiteral("bus%1.ini")));
        QVERIFY(settings.BusSignalOrderShowDialog());
        Members m({"a", "b"});
        CreateBusDialog dialog(&m.list, &settings);
        auto* check = dialog.findChild<QCheckBox*>("dontShowAgain_checkBox");
        QVERIFY(check && !check->isChecked());
        check->setChecked(true);
        QVERIFY(!settings.BusSignalOrderShowDialog());
        check->setChecked(false);
        QVERIFY(settings.BusSignalOrderShowDialog());
    }
};

ZAR_TEST(CreateBusDialogTest)
#include "tst_createbusdialog.moc"
