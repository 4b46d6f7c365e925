// A signal that changes first some time into a dump has no value before
// that change: the dump imported and opened in a viewer window, its value
// column at the current marker, the value and event searches from before
// the change, and the CSV export of it all.
#include "ZarTest.h"

#include "ExportWindow.h"
#include "ImportTestUtil.h"
#include "MenuEntry.h"
#include "PanelFixture.h"

#include "viewer/model/CfgObject.h"
#include "viewer/model/UserAction.h"
#include "viewer/widgets/DrawingWidget.h"
#include "viewer/widgets/FindValue.h"
#include "viewer/widgets/WaveLabelView.h"
#include "viewer/widgets/WaveMarkers.h"
#include "viewer/widgets/WavePanelSearch.h"
#include "viewer/widgets/WaveView.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>

namespace {

// a changes at 0, 3 and 10; b and v first change at 5, then at 8.
const QByteArray LateDump = "$timescale 1ns $end\n$scope module top $end\n"
                            "$var wire 1 ! a $end\n$var wire 1 \" b $end\n$var wire 4 # v [3:0] $end\n"
                            "$upscope $end\n$enddefinitions $end\n"
                            "#0\n0!\n#3\n1!\n#5\n1\"\nb1010 #\n#8\n0\"\nb0011 #\n#10\n0!\n";

// Each row's name and the value its value column shows.
QStringList Shown(WavesCfg& cfg)
{
    QStringList shown;
    for (CfgObject* row : cfg.DisplayList())
        if (row->Type() == CfgObject::Wave)
            shown << row->Name() + QLatin1Char('=') + static_cast<WaveCfg*>(row)->ValueText();
    return shown;
}

// A shown viewer window with the dump imported and opened.
struct DumpWindow : ExportWindow
{
    DumpWindow(const QString& name, const QByteArray& dump) : ExportWindow(name)
    {
        window.resize(1000, 500);
        window.show();
        const QString path = folder + QStringLiteral("/late.vcd");
        ImportTestUtil::ImportWatcher watcher;
        opened = ImportTestUtil::WriteFile(path, dump) && Load(path) && Settle();
    }
    bool Settle() { return SettleQueueOf(*panel); }
    WavesCfg& Cfg() { return panel->DataBaseState().Cfg(); }
    WaveMarkers* Bar() { return panel->Markers(); }
    // The values the column shows with the current marker on sample.
    QStringList ValuesAt(quint64 sample)
    {
        Bar()->MoveCurrentToSample(sample);
        panel->Refresh(7);
        return Settle() ? Shown(Cfg()) : QStringList{"not settled"};
    }
    // A click on the row of that place in the name column selects it.
    bool SelectRow(int row)
    {
        const CfgObject* object = Cfg().DisplayList().at(row);
        ClickAt(panel->NameView()->Drawing(), QPoint(40, object->VerticalOffset() + int(object->Height()) / 2));
        return Settle() && Cfg().SelectedWaves().size() == 1 && Cfg().SelectedWaves().first() == object;
    }
    QToolButton* Button(const QString& toolTip) { return ToolbarButton(&window, toolTip); }

    bool opened = false;
};

}  // namespace

class FirstChangeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { ZarMsgBox::setGuiEnabled(true); }

    // Before b and v first change the value column shows nothing for them,
    // as their waves show nothing; from the change on, their values.
    void theValueColumnIsEmptyBeforeTheFirstChange_data()
    {
        QTest::addColumn<quint64>("marker");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("at the start") << quint64(0) << QStringList{"/top/a=0", "/top/b=", "/top/v="};
        QTest::newRow("just before the change") << quint64(4) << QStringList{"/top/a=1", "/top/b=", "/top/v="};
        QTest::newRow("at the change") << quint64(5) << QStringList{"/top/a=1", "/top/b=1", "/top/v=A"};
        QTest::newRow("after the next change") << quint64(9) << QStringList{"/top/a=1", "/top/b=0", "/top/v=3"};
    }
    void theValueColumnIsEmptyBeforeTheFirstChange()
    {
        QFETCH(quint64, marker);
        QFETCH(QStringList, shown);
        DumpWindow w(QStringLiteral("first-change-values"), LateDump);
        QVERIFY(w.opened);
        // The marker first where all have values, so that texts shown
        // before are seen to go.
        QCOMPARE(w.ValuesAt(9), (QStringList{"/top/a=1", "/top/b=0", "/top/v=3"}));
        QCOMPARE(w.ValuesAt(marker), shown);
    }

    // The rows in sight, and a copy of the names and values of all of them:
    // more waves than are read through the block cache are read in one pass
    // in file order, and those that change first later are empty all the
    // same.
    void manyWavesBeforeTheirFirstChange()
    {
        constexpr int Count = 1100;
        QByteArray dump = "$timescale 1ns $end\n$scope module top $end\n";
        for (int i = 0; i < Count; ++i)
            dump += "$var wire 1 s" + QByteArray::number(i) + " w" + QByteArray::number(i) + " $end\n";
        dump += "$upscope $end\n$enddefinitions $end\n#0\n";
        // The even ones from the start, the odd ones from 5 on.
        for (int i = 0; i < Count; i += 2)
            dump += "1s" + QByteArray::number(i) + "\n";
        dump += "#5\n";
        for (int i = 1; i < Count; i += 2)
            dump += "1s" + QByteArray::number(i) + "\n";
        dump += "#9\n0s0\n";
        DumpWindow w(QStringLiteral("first-change-many"), dump);
        QVERIFY(w.opened);
        const auto valueOf = [](const QString& name) {
            return name.mid(name.lastIndexOf(QLatin1Char('w')) + 1).toInt() % 2 ? QString() : QStringLiteral("1");
        };
        w.ValuesAt(4);
        const QVector<WaveCfg*> inSight = w.Cfg().VisibleWaves();
        QVERIFY(inSight.size() > 5);
        for (const WaveCfg* wave : inSight)
            QCOMPARE(wave->ValueText(), valueOf(wave->Name()));

        // Every row selected and copied with its value.
        QTest::keyClick(w.panel->NameView()->Drawing(), Qt::Key_A, Qt::ControlModifier);
        QVERIFY(w.Settle());
        QCOMPARE(w.Cfg().SelectedWaves().size(), Count);
        auto* copy = new UserActionCopyNameValue(UserActionSource::WaveArea, UserActionType::CopyNameValue,
                                                 UserActionThread::Gui);
        copy->name = true;
        copy->value = true;
        Q_EMIT w.panel->UserActionEvent(copy);
        QVERIFY(w.Settle());
        const QStringList copied = QGuiApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
        QCOMPARE(copied.size(), Count);
        for (const QString& line : copied) {
            const QString name = line.section(QStringLiteral(", "), 0, 0);
            QCOMPARE(line.mid(name.size() + 2), valueOf(name));
        }
    }

    // Find Next from before a signal's first change takes that change as
    // the first value after the marker; Find Previous finds no value
    // before it.
    void theValueSearchFromBeforeTheFirstChange_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("found");
        QTest::newRow("b's first value 1") << 1 << true << "1" << qint64(5);
        QTest::newRow("v's first value A") << 2 << true << "A" << qint64(5);
        QTest::newRow("v's next value after the first") << 2 << true << "3" << qint64(8);
        QTest::newRow("nothing before b's first change") << 1 << false << "" << qint64(-1);
    }
    void theValueSearchFromBeforeTheFirstChange()
    {
        QFETCH(int, row);
        QFETCH(bool, forward);
        QFETCH(QString, text);
        QFETCH(qint64, found);
        DumpWindow w(QStringLiteral("first-change-find"), LateDump);
        QVERIFY(w.opened);
        QVERIFY(w.SelectRow(row));
        w.Bar()->MoveCurrentToSample(4);
        w.Button(QStringLiteral("Find value"))->click();
        QVERIFY(ZarTest::WaitFor([&] { return w.panel->Searches().FindValueDialog() != nullptr; }));
        FindValue* dialog = w.panel->Searches().FindValueDialog();
        dialog->findChild<QLineEdit*>("value_lineEdit")->setText(text);
        dialog->findChild<QCheckBox*>("matchWholeWord_checkBox")->setChecked(true);
        dialog->findChild<QPushButton*>(forward ? "findNext_pushButton" : "findPrevious_pushButton")->click();
        auto* message = dialog->findChild<QLabel*>("messasge_label");
        if (found < 0) {
            QVERIFY(ZarTest::WaitFor([&] { return !message->text().isEmpty(); }));
            QCOMPARE(message->text(), QStringLiteral("<font color='red'>Value not found.</font>"));
            QCOMPARE(w.Bar()->CurrentSample(), quint64(4));
        } else {
            QVERIFY(ZarTest::WaitFor([&] { return w.Bar()->CurrentSample() == quint64(found); }));
            QCOMPARE(message->text(), QString());
        }
    }

    // The next event of b from before its first change is that change.
    void theNextEventFromBeforeTheFirstChange()
    {
        DumpWindow w(QStringLiteral("first-change-event"), LateDump);
        QVERIFY(w.opened);
        QVERIFY(w.SelectRow(1));
        w.Bar()->MoveCurrentToSample(4);
        w.window.findChild<QToolBar*>("mainToolBar")->findChild<QComboBox*>()->setCurrentIndex(0);
        w.Button(QStringLiteral("Find next event"))->click();
        QVERIFY(w.Settle());
        QCOMPARE(w.Bar()->CurrentSample(), quint64(5));
        w.Button(QStringLiteral("Find next event"))->click();
        QVERIFY(w.Settle());
        QCOMPARE(w.Bar()->CurrentSample(), quint64(8));
        w.Button(QStringLiteral("Find previous event"))->click();
        QVERIFY(w.Settle());
        QCOMPARE(w.Bar()->CurrentSample(), quint64(5));
    }

    // The CSV export writes no value for b and v before their first change
    // (x digits, as the VCD export writes x), then their values.
    void theCsvExportHasNoValueBeforeTheFirstChange_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("every sample") << int(SdfExportDialog::Csv)
                                      << QByteArray("0,0,x,x\n1,0,x,x\n2,0,x,x\n3,1,x,x\n4,1,x,x\n5,1,1,0a\n"
                                                    "6,1,1,0a\n7,1,1,0a\n8,1,0,03\n9,1,0,03\n10,0,0,03\n");
        QTest::newRow("transitions only") << int(SdfExportDialog::CsvTransitions)
                                          << QByteArray("0,0,x,x\n3,1,x,x\n5,1,1,0a\n8,1,0,03\n10,0,0,03\n");
    }
    void theCsvExportHasNoValueBeforeTheFirstChange()
    {
        QFETCH(int, format);
        QFETCH(QByteArray, body);
        DumpWindow w(QStringLiteral("first-change-csv"), LateDump);
        QVERIFY(w.opened);
        const QStringList boxes = w.Export([format](SdfExportDialog* dialog) {
            dialog->SetFormat(format);
            dialog->SetRangeType(0);
            dialog->SetRadix(1);
            dialog->SetFileName(QStringLiteral("late"));
        });
        QCOMPARE(boxes, QStringList{"Data exported successfully."});
        QCOMPARE(ImportTestUtil::ReadFile(w.folder + QStringLiteral("/late.csv")),
                 "# Sample Nr,/top/a,/top/b,/top/v\n# -,1,1,4\n# -,hex,hex,hex\n\n" + body);
    }
};

ZAR_TEST(FirstChangeTest)
#include "tst_firstchange.moc"
