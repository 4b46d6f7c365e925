// The wave panel's editing operations as the user reaches them: the bus,
// reorder, group, separator, rename, colour, radix, format and copy actions
// through the panel's queue, their dialogs answered as they show, and the
// database and configuration they leave behind.
#include "ZarTest.h"

#include "PanelFixture.h"
#include "../insertion/ModalDialogs.h"

#include "sdf/SdfSignal.h"
#include "viewer/widgets/AnalogWaveCfg.h"
#include "viewer/widgets/CreateBusDialog.h"
#include "viewer/model/ObjectReorder.h"
#include "viewer/model/ShellActions.h"
#include "viewer/widgets/SmallWaveDialogs.h"
#include "viewer/widgets/WaveEditor.h"
#include "viewer/widgets/WaveLabelView.h"
#include "viewer/widgets/WaveMarkers.h"

#include <QClipboard>
#include <QColorDialog>
#include <QInputDialog>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>

namespace {

// A panel with the bus fixture open: data (8 bits), a, b, c, nib (4 bits).
struct EditFixture : PanelFixture
{
    EditFixture()
    {
        path = NewSdf();
        UserActionLoadFile* load = ShellActions::LoadFile(path);
        Act(load);
        panel.Editor().SetNamePrompt([this](const QString& title, const QString&) {
            prompts << title;
            return promptAnswer;
        });
    }

    WavesCfg& Cfg() { return panel.DataBaseState().Cfg(); }
    QString Rows()
    {
        QStringList rows;
        for (const CfgObject* object : Cfg().DisplayList())
            rows << QString(object->Level(), QLatin1Char('.')) + object->Name();
        return rows.join(' ');
    }
    CfgObject* Row(const QString& name)
    {
        for (CfgObject* object : Cfg().DisplayList())
            if (object->Name() == name)
                return object;
        return nullptr;
    }
    void Select(const QStringList& names)
    {
        for (CfgObject* object : Cfg().DisplayList())
            object->SetSelected(names.contains(object->Name()));
    }
    bool Bus(bool create, bool split, bool swap)
    {
        auto* action = new UserActionWaveBus(UserActionSource::WaveArea, UserActionType::WaveBus);
        action->create = create;
        action->split = split;
        action->swap = swap;
        return Act(action);
    }
    bool Reorder(bool copy, bool cut, bool paste, bool remove, bool swap)
    {
        auto* action =
            new UserActionWaveReorder(UserActionSource::WaveArea, UserActionType::ReorderWaves, UserActionThread::Gui);
        action->copy = copy;
        action->cut = cut;
        action->paste = paste;
        action->remove = remove;
        action->swap = swap;
        return Act(action);
    }
    int SignalCount() { return panel.DataBaseState().Sdf().Signals().size(); }

    QString path;
    QStringList prompts;
    QString promptAnswer = QStringLiteral("named");
};

}  // namespace

class WaveEditingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void createBusOfThreeWavesAndAgainFromItsMembers()
    {
        EditFixture f;
        QCOMPARE(f.Rows(), QString("data a b c nib"));
        f.Select({"a", "b", "c"});
        QString proposed;
        WhenShown<CreateBusDialog>([&](CreateBusDialog* dialog) {
            auto* rows = dialog->findChild<QListWidget*>("signals_listWidget");
            QStringList names;
            for (int i = 0; i < rows->count(); ++i)
                names << rows->item(i)->text();
            proposed = dialog->BusName() + " " + names.join(' ');
            Press(dialog, "apply_pushButton");
        });
        const int signalsBefore = f.SignalCount();
        QVERIFY(f.Bus(true, false, false));
        QCOMPARE(proposed, QString("a[2..0] a b c"));
        // A new signal: the database was loaded again with it.
        QCOMPARE(f.SignalCount(), signalsBefore + 1);
        QCOMPARE(f.Rows(), QString("data a[2..0] nib"));
        auto* bus = static_cast<WaveCfg*>(f.Row("a[2..0]"));
        QCOMPARE(bus->Width(), 3u);
        QCOMPARE(bus->ChildSignalIds(), (QVector<quint32>{2, 3, 4}));
        // Bit 0 first in the database: c is bit 0, a bit 2.
        const SdfSignal* signal = f.panel.DataBaseState().Sdf().SignalById(bus->SignalId());
        QVERIFY(signal);
        QCOMPARE(signal->memberOrder, (QList<quint32>{4, 3, 2}));
        // The lock of the wave list is released by the refresh after the reload.
        QVERIFY(ZarTest::WaitFor([&] { return f.target.Trace().endsWith("lock1 unlock1"); }));

        // The same bus from its members: no new signal and no reload (the
        // rows of the tree are the same objects).
        const quint32 busId = bus->SignalId();
        f.settings.SetBusSignalOrderShowDialog(false);
        bus->SetExpanded(true);
        f.Cfg().UpdateDisplayList();
        QPointer<CfgObject> data = f.Row("data");
        f.Select({"a", "b", "c"});
        QVERIFY(f.Bus(true, false, false));
        QVERIFY(data);
        QCOMPARE(f.SignalCount(), signalsBefore + 1);
        QCOMPARE(f.Rows(), QString("data a[2..0] a[2..0] .a .b .c nib"));
        QCOMPARE(static_cast<WaveCfg*>(f.Cfg().DisplayList().at(1))->SignalId(), busId);
    }

    void createBusRefusesAnythingButSingleBits()
    {
        EditFixture f;
        f.settings.SetBusSignalOrderShowDialog(false);
        f.Select({"a", "data"});
        const int signalsBefore = f.SignalCount();
        QVERIFY(f.Bus(true, false, false));
        QCOMPARE(f.SignalCount(), signalsBefore);
        QCOMPARE(f.Rows(), QString("data a b c nib"));
    }

    // Separators and groups among the selection are passed over: the bus
    // is made of the selected waves, and they stay where they were.
    void createBusPassesOverSeparatorsAndGroups()
    {
        EditFixture f;
        f.settings.SetBusSignalOrderShowDialog(false);
        f.promptAnswer = "G";
        f.Select({"nib"});
        auto* make = new UserActionWaveGroup(UserActionSource::WaveArea, UserActionType::WaveGroup, UserActionThread::Gui);
        make->make = true;
        QVERIFY(f.Act(make));
        f.promptAnswer = "sep";
        f.Select({"a"});
        QVERIFY(f.Act(new UserAction(UserActionSource::WaveArea, UserActionType::AddSeparator, UserActionThread::Gui)));
        QCOMPARE(f.Rows(), QString("data a sep b c G .nib"));
        const int signalsBefore = f.SignalCount();
        f.Select({"a", "sep", "b", "c", "G"});
        QVERIFY(f.Bus(true, false, false));
        QCOMPARE(f.SignalCount(), signalsBefore + 1);
        QCOMPARE(f.Rows(), QString("data a[2..0] sep G .nib"));
        QCOMPARE(static_cast<WaveCfg*>(f.Row("a[2..0]"))->ChildSignalIds(), (QVector<quint32>{2, 3, 4}));
    }

    void createBusTakesTheSwappedOrderWithoutTheDialog()
    {
        EditFixture f;
        f.settings.SetBusSignalOrderShowDialog(false);
        f.settings.SetBusSignalOrder(1);
        f.Select({"a", "b", "c"});
        QVERIFY(f.Bus(true, false, false));
        QCOMPARE(f.Rows(), QString("data c[2..0] nib"));
        auto* bus = static_cast<WaveCfg*>(f.Row("c[2..0]"));
        QCOMPARE(f.panel.DataBaseState().Sdf().SignalById(bus->SignalId())->memberOrder, (QList<quint32>{2, 3, 4}));
    }

    void expandingABusShowsItsBitsHighestFirst_data()
    {
        QTest::addColumn<bool>("swapped");
        QTest::addColumn<QString>("rows");
        QTest::newRow("plain bus") << false << "data a b c x .x[3] .x[2] .x[1] .x[0]";
        QTest::newRow("swapped bus") << true << "data a b c x .x[0] .x[1] .x[2] .x[3]";
    }
    void expandingABusShowsItsBitsHighestFirst()
    {
        QFETCH(bool, swapped);
        QFETCH(QString, rows);
        EditFixture f;
        auto* bus = static_cast<WaveCfg*>(f.Row("nib"));
        bus->SetName("x");
        bus->SetSwappedBus(swapped);
        bus->SetExpanded(true);
        f.panel.Editor().ExpandBus(bus);
        QVERIFY(f.Settle());
        QCOMPARE(f.Rows(), rows);
    }

    void pasteOntoABusMemberLandsAfterTheBus()
    {
        EditFixture f;
        auto* bus = static_cast<WaveCfg*>(f.Row("nib"));
        bus->SetExpanded(true);
        f.panel.Editor().ExpandBus(bus);
        QVERIFY(f.Settle());
        f.Select({"data"});
        QVERIFY(f.Reorder(false, true, false, false, false));
        f.Select({"nib[1]"});
        QVERIFY(f.Reorder(false, false, true, false, false));
        QCOMPARE(f.Rows(), QString("a b c nib .nib[3] .nib[2] .nib[1] .nib[0] data"));
    }

    void splitAndSwapBus()
    {
        EditFixture f;
        f.Select({"nib"});
        QVERIFY(f.Bus(false, true, false));
        // A collapsed bus splits into its bits, bit 0 on top.
        QCOMPARE(f.Rows(), QString("data a b c nib[0] nib[1] nib[2] nib[3]"));
        QVERIFY(f.Cfg().HiddenWaves().Contains(5));

        f.Select({"data"});
        const quint32 first = static_cast<WaveCfg*>(f.Row("data"))->SignalId();
        QVERIFY(f.Bus(false, false, true));
        auto* swapped = static_cast<WaveCfg*>(f.Row("data"));
        QVERIFY(swapped->SwappedBus());
        QVERIFY(swapped->SignalId() != first);
        f.Select({"data"});
        QVERIFY(f.Bus(false, false, true));
        QCOMPARE(static_cast<WaveCfg*>(f.Row("data"))->SignalId(), first);
    }

    void aFailedBusActionChangesNothingAndReleasesTheLock()
    {
        EditFixture f;
        // A row whose signal the database does not have: the split fails.
        static_cast<WaveCfg*>(f.Row("nib"))->SetSignalId(99);
        f.Select({"nib"});
        const int signalsBefore = f.SignalCount();
        QVERIFY(f.Bus(false, true, false));
        QCOMPARE(f.Rows(), QString("data a b c nib"));
        QCOMPARE(f.SignalCount(), signalsBefore);
        QVERIFY(ZarTest::WaitFor([&] { return f.target.Trace().endsWith("lock1 unlock1"); }));
    }

    void reversingFourSelectedWaves()
    {
        EditFixture f;
        f.Select({"data", "a", "b", "c"});
        QVERIFY(f.Reorder(false, false, false, false, true));
        QCOMPARE(f.Rows(), QString("c b a data nib"));
    }

    void deleteHidesAndCopyPastesACopy()
    {
        EditFixture f;
        f.Select({"a"});
        QVERIFY(f.Reorder(true, false, false, false, false));
        f.Select({"c"});
        QVERIFY(f.Reorder(false, false, true, false, false));
        QCOMPARE(f.Rows(), QString("data a b c a nib"));
        f.Select({"b"});
        QVERIFY(f.Reorder(false, false, false, true, false));
        QCOMPARE(f.Rows(), QString("data a c a nib"));
        QVERIFY(f.Cfg().HiddenWaves().Contains(3));
    }

    void groupsAndSeparators()
    {
        EditFixture f;
        f.promptAnswer = "G";
        f.Select({"a", "b"});
        auto* make = new UserActionWaveGroup(UserActionSource::WaveArea, UserActionType::WaveGroup, UserActionThread::Gui);
        make->make = true;
        QVERIFY(f.Act(make));
        QCOMPARE(f.Rows(), QString("data G .a .b c nib"));

        f.promptAnswer = "sep";
        f.Select({"G"});
        QVERIFY(f.Act(new UserAction(UserActionSource::WaveArea, UserActionType::AddSeparator, UserActionThread::Gui)));
        // A separator is never indented, inside a group too, as the file
        // reads it back.
        QCOMPARE(f.Rows(), QString("data G sep .a .b c nib"));

        f.promptAnswer.clear();
        QVERIFY(f.Act(new UserAction(UserActionSource::WaveArea, UserActionType::AddSeparator, UserActionThread::Gui)));
        QCOMPARE(f.Rows(), QString("data G sep .a .b c nib"));

        f.Select({"data"});
        auto* split = new UserActionWaveGroup(UserActionSource::WaveArea, UserActionType::WaveGroup, UserActionThread::Gui);
        split->split = true;
        QVERIFY(f.Act(split));
        QCOMPARE(f.Rows(), QString("data G sep .a .b c nib"));

        f.Select({"G"});
        split = new UserActionWaveGroup(UserActionSource::WaveArea, UserActionType::WaveGroup, UserActionThread::Gui);
        split->split = true;
        QVERIFY(f.Act(split));
        QCOMPARE(f.Rows(), QString("data sep a b c nib"));
        QCOMPARE(f.prompts, (QStringList{"Make Group", "Add Separator", "Add Separator"}));
    }

    void renameAndResetToTheDatabaseName()
    {
        EditFixture f;
        f.Select({"b"});
        WhenShown<RenameDialog>([](RenameDialog* dialog) {
            dialog->findChild<QLineEdit*>("lineEdit")->setText("renamed");
            dialog->accept();
        });
        QVERIFY(f.Act(new UserAction(UserActionSource::WaveArea, UserActionType::RenameWave, UserActionThread::Worker)));
        QCOMPARE(f.Rows(), QString("data a renamed c nib"));
        PressWhenShown<RenameDialog>("action_pushButton");
        QVERIFY(f.Act(new UserAction(UserActionSource::WaveArea, UserActionType::RenameWave, UserActionThread::Worker)));
        QCOMPARE(f.Rows(), QString("data a b c nib"));
    }

    void radixAndDigitalFormat()
    {
        EditFixture f;
        f.Select({"data", "nib"});
        auto* radix = new UserActionWaveSetRadix(UserActionSource::WaveArea, UserActionType::SetRadix);
        radix->radix = 4;
        QVERIFY(f.Act(radix));
        QCOMPARE(static_cast<WaveCfg*>(f.Row("data"))->Radix(), 4);
        QCOMPARE(static_cast<WaveCfg*>(f.Row("nib"))->Radix(), 4);
        QCOMPARE(static_cast<WaveCfg*>(f.Row("a"))->Radix(), 2);
    }

    void analogFormatRunsTheSettingsDialog()
    {
        EditFixture f;
        f.Select({"data"});
        WhenShown<AnalogWaveCfg>([](AnalogWaveCfg* dialog) {
            dialog->findChild<QCheckBox*>("UnsignedValue_checkBox")->click();
            dialog->findChild<QLineEdit*>("HeightInPixels_lineEdit")->setText("60");
            Press(dialog, "Close_pushButton");
        });
        auto* format = new UserActionWaveSetFormat(UserActionSource::WaveArea, UserActionType::SetFormat,
                                                   UserActionThread::Gui);
        format->format = 1;
        QVERIFY(f.Act(format));
        auto* data = static_cast<WaveCfg*>(f.Row("data"));
        QVERIFY(data->Analog());
        QCOMPARE(data->Radix(), 3);
        QCOMPARE(data->Height(), 60u);
        QCOMPARE(data->AnalogSettings().rangeMaximum, quint64(255));

        format = new UserActionWaveSetFormat(UserActionSource::WaveArea, UserActionType::SetFormat,
                                             UserActionThread::Gui);
        QVERIFY(f.Act(format));
        QVERIFY(!data->Analog());
        QCOMPARE(data->Height(), 18u);
    }

    void copyNamesAndValues()
    {
        EditFixture f;
        // The values at the current marker, as the value column shows them
        // there, also where the column has not been drawn since the marker
        // moved (or the row is out of sight): the texts the rows held
        // before are not what is copied.
        auto* a = static_cast<WaveCfg*>(f.Row("a"));
        auto* nib = static_cast<WaveCfg*>(f.Row("nib"));
        a->SetValueText("stale");
        nib->SetValueText("stale");
        f.Select({"a", "nib"});
        f.panel.Markers()->MoveCurrentToSample(30);
        auto* copy =
            new UserActionCopyNameValue(UserActionSource::WaveArea, UserActionType::CopyNameValue, UserActionThread::Gui);
        copy->name = true;
        copy->value = true;
        QVERIFY(f.Act(copy));
        const QString copied = QGuiApplication::clipboard()->text();
        f.panel.Refresh(7);
        QVERIFY(f.Settle());
        // nib counts every third sample: 10 at sample 30.
        QCOMPARE(nib->ValueText(), QString("A"));
        QCOMPARE(copied, QString("a, %1\nnib, A\n").arg(a->ValueText()));
        QVERIFY(!copied.contains("stale"));
    }

    void editingKeysOfTheDefaultSet_data()
    {
        QTest::addColumn<qint32>("source");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("radix");
        QTest::newRow("Ctrl+T in the wave column: two's complement") << qint32(UserActionSource::WaveArea) << int(Qt::Key_T) << 4;
        QTest::newRow("Ctrl+S in the name column: sign bit") << qint32(UserActionSource::NameColumn) << int(Qt::Key_S) << 5;
        QTest::newRow("Ctrl+B in the value column: binary") << qint32(UserActionSource::ValueColumn) << int(Qt::Key_B) << 1;
    }
    void editingKeysOfTheDefaultSet()
    {
        QFETCH(qint32, source);
        QFETCH(int, key);
        QFETCH(int, radix);
        EditFixture f;
        f.panel.SetModifierSource([] { return Qt::KeyboardModifiers(Qt::ControlModifier); });
        f.Select({"data"});
        auto* press = new UserActionKeyboard(source, UserActionType::Keyboard);
        press->key = key;
        press->pressed = true;
        QVERIFY(f.Act(press));
        QCOMPARE(static_cast<WaveCfg*>(f.Row("data"))->Radix(), radix);
        QCOMPARE(static_cast<WaveCfg*>(f.Row("a"))->Radix(), 2);
    }

    void createBusByItsKey()
    {
        EditFixture f;
        f.settings.SetBusSignalOrderShowDialog(false);
        f.panel.SetModifierSource([] { return Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier); });
        auto key = [] {
            auto* press = new UserActionKeyboard(UserActionSource::NameColumn, UserActionType::Keyboard);
            press->key = Qt::Key_B;
            press->pressed = true;
            return press;
        };
        // A row wider than one bit has no single bit to give.
        f.Select({"data", "a"});
        QVERIFY(f.Act(key()));
        QCOMPARE(f.Rows(), QString("data a b c nib"));
        f.Select({"b", "c"});
        QVERIFY(f.Act(key()));
        QCOMPARE(f.Rows(), QString("data a b[1..0] nib"));
    }

    void pressOnABusExpanderExpandsIt()
    {
        EditFixture f;
        f.panel.resize(800, 400);
        f.panel.show();
        QVERIFY(ZarTest::WaitFor([&] { return f.panel.NameView()->Labels().size() == 5; }));
        CfgObject* nib = f.Row("nib");
        nib->SetName("x");
        auto* press = new UserActionMouse(UserActionSource::NameColumn, UserActionType::Mouse, UserActionThread::Worker);
        press->button = Qt::LeftButton;
        press->press = true;
        press->position = QPoint(1, nib->VerticalOffset() + int(nib->Height()) / 2);
        QVERIFY(f.Act(press));
        QCOMPARE(f.Rows(), QString("data a b c x .x[3] .x[2] .x[1] .x[0]"));
    }

    void heightDialogStartsAt18ForSeveralWaves_data()
    {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<int>("shown");
        QTest::newRow("one wave: its height") << QStringList{"a"} << 30;
        QTest::newRow("several waves: 18") << QStringList{"a", "b"} << 18;
    }
    void heightDialogStartsAt18ForSeveralWaves()
    {
        QFETCH(QStringList, selected);
        QFETCH(int, shown);
        EditFixture f;
        f.Row("a")->SetHeight(30);
        f.Select(selected);
        int seen = -1;
        WhenShown<QInputDialog>([&seen](QInputDialog* dialog) {
            seen = dialog->intValue();
            dialog->setIntValue(3);
            dialog->accept();
        });
        QVERIFY(f.Act(new UserAction(UserActionSource::WaveArea, UserActionType::SetWaveHeight, UserActionThread::Worker)));
        QCOMPARE(seen, shown);
        // Below 5 is raised to 5.
        for (const QString& name : selected)
            QCOMPARE(f.Row(name)->Height(), 5u);
    }

    void nameColourFromTheColourDialog()
    {
        EditFixture f;
        f.Row("b")->SetNameColor(Qt::blue);
        f.Select({"b", "c"});
        QColor preset;
        WhenShown<QColorDialog>([&preset](QColorDialog* dialog) {
            preset = dialog->currentColor();
            dialog->setCurrentColor(Qt::yellow);
            dialog->accept();
        });
        auto* color = new UserActionWaveSetColor(UserActionSource::WaveArea, UserActionType::SetWaveColor);
        color->target = UserActionWaveSetColor::Name;
        QVERIFY(f.Act(color));
        QCOMPARE(preset, QColor(Qt::blue));
        QCOMPARE(f.Row("b")->NameColor(), QColor(Qt::yellow));
        QCOMPARE(f.Row("c")->NameColor(), QColor(Qt::yellow));
        QCOMPARE(static_cast<WaveCfg*>(f.Row("b"))->WaveColor(), f.settings.DefaultWaveColor());
    }

    void valuesOfASeparatorCopyAnEmptyLine()
    {
        EditFixture f;
        f.promptAnswer = "sep";
        f.Select({"a"});
        QVERIFY(f.Act(new UserAction(UserActionSource::WaveArea, UserActionType::AddSeparator, UserActionThread::Gui)));
        f.Select({"sep"});
        QGuiApplication::clipboard()->clear();
        auto* copy =
            new UserActionCopyNameValue(UserActionSource::WaveArea, UserActionType::CopyNameValue, UserActionThread::Gui);
        copy->value = true;
        QVERIFY(f.Act(copy));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("\n"));
    }

    void tooWideForAnalog()
    {
        EditFixture f;
        static_cast<WaveCfg*>(f.Row("data"))->SetWidth(72);
        f.Select({"data"});
        auto* format = new UserActionWaveSetFormat(UserActionSource::WaveArea, UserActionType::SetFormat,
                                                   UserActionThread::Gui);
        format->format = 1;
        QVERIFY(f.Act(format));
        QVERIFY(f.messages.join('\n').contains("Analog buses are limited to 64 bits."));
        QVERIFY(!static_cast<WaveCfg*>(f.Row("data"))->Analog());
    }

    void editsSurviveAReload()
    {
        EditFixture f;
        f.promptAnswer = "G";
        f.Select({"b"});
        QVERIFY(f.Reorder(false, false, false, true, false));
        f.Select({"c", "nib"});
        auto* make = new UserActionWaveGroup(UserActionSource::WaveArea, UserActionType::WaveGroup, UserActionThread::Gui);
        make->make = true;
        QVERIFY(f.Act(make));
        QVERIFY(f.Act(new UserAction(UserActionSource::Window, UserActionType::ReloadFile, UserActionThread::Worker)));
        QCOMPARE(f.Rows(), QString("data a G .c .nib"));
        QVERIFY(f.Cfg().HiddenWaves().Contains(3));
    }

    void timeUnitAndShortNames()
    {
        EditFixture f;
        auto* unit = new UserActionTimeUnit;
        unit->apply = true;
        unit->unit = "us";
        QVERIFY(f.Act(unit));
        QCOMPARE(f.Cfg().ViewerUnit(), QString("us"));
        QVERIFY(!f.Cfg().ShortSignalNames());
        QVERIFY(f.Act(new UserAction(UserActionSource::NameColumn, UserActionType::TimeScaleButton,
                                     UserActionThread::Worker)));
        QVERIFY(f.Cfg().ShortSignalNames());
    }

    void defaultColorsOfASelectionStartingWithAGroup()
    {
        EditFixture f;
        f.promptAnswer = "G";
        f.Select({"a"});
        auto* make = new UserActionWaveGroup(UserActionSource::WaveArea, UserActionType::WaveGroup, UserActionThread::Gui);
        make->make = true;
        QVERIFY(f.Act(make));
        auto* b = static_cast<WaveCfg*>(f.Row("b"));
        b->SetValueColor(Qt::red);
        f.Select({"G", "b"});
        auto* color = new UserActionWaveSetColor(UserActionSource::WaveArea, UserActionType::SetWaveColor);
        color->target = UserActionWaveSetColor::Default;
        QVERIFY(f.Act(color));
        QCOMPARE(f.Row("G")->NameColor(), QColor(Qt::black));
        QCOMPARE(b->NameColor(), QColor(Qt::black));
        QCOMPARE(b->ValueColor(), QColor(Qt::red));
    }

    void defaultColorsOfASelection()
    {
        EditFixture f;
        auto* a = static_cast<WaveCfg*>(f.Row("a"));
        a->SetNameColor(Qt::red);
        a->SetValueColor(Qt::red);
        a->SetWaveColor(Qt::red);
        f.Select({"a"});
        auto* color = new UserActionWaveSetColor(UserActionSource::WaveArea, UserActionType::SetWaveColor);
        color->target = UserActionWaveSetColor::Default;
        QVERIFY(f.Act(color));
        QCOMPARE(a->NameColor(), QColor(Qt::black));
        QCOMPARE(a->ValueColor(), QColor(Qt::black));
        QCOMPARE(a->WaveColor(), f.settings.DefaultWaveColor());
    }
};

ZAR_TEST(WaveEditingTest)
#include "tst_waveediting.moc"
