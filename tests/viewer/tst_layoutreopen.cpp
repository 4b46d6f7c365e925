// Every edit the viewer offers, then the end of the program and the
// database opened again in a new process: the layout comes back as it was.
// Each edit is made through the panel's actions, its dialogs answered as
// they show; the panel then goes as the program's end takes it (what is
// pending is written), and a viewer window in a process of its own
// (LayoutChild) opens the database and tells what it shows.
#include "ZarTest.h"

#include "LayoutDump.h"
#include "PanelFixture.h"
#include "../insertion/ModalDialogs.h"

#include "viewer/model/ShellActions.h"
#include "viewer/widgets/AnalogWaveCfg.h"
#include "viewer/widgets/DragAndDrop.h"
#include "viewer/widgets/DrawingWidget.h"
#include "viewer/widgets/SmallWaveDialogs.h"
#include "viewer/widgets/WaveEditor.h"
#include "viewer/widgets/WaveLabelView.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDragMoveEvent>
#include <QInputDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>

#include <functional>

namespace {

// A panel with the bus fixture open: data (8 bits), a, b, c, nib (4 bits).
struct ReopenFixture : PanelFixture
{
    // The database at that path (the bus fixture unless given).
    explicit ReopenFixture(const QString& database = NewSdf())
    {
        settings.SetBusSignalOrderShowDialog(false);
        panel.resize(800, 600);
        panel.show();
        path = database;
        Act(ShellActions::LoadFile(path));
        panel.Editor().SetNamePrompt([this](const QString&, const QString&) { return promptAnswer; });
    }

    WavesCfg& Cfg() { return panel.DataBaseState().Cfg(); }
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
    bool Reorder(bool copy, bool cut, bool paste, bool remove)
    {
        auto* action =
            new UserActionWaveReorder(UserActionSource::WaveArea, UserActionType::ReorderWaves, UserActionThread::Gui);
        action->copy = copy;
        action->cut = cut;
        action->paste = paste;
        action->remove = remove;
        return Act(action);
    }
    bool Group(bool make)
    {
        auto* action = new UserActionWaveGroup(UserActionSource::WaveArea, UserActionType::WaveGroup, UserActionThread::Gui);
        action->make = make;
        action->split = !make;
        return Act(action);
    }
    bool Color(qint32 target, const QColor& color)
    {
        WhenShown<QColorDialog>([color](QColorDialog* dialog) {
            dialog->setCurrentColor(color);
            dialog->accept();
        });
        auto* action = new UserActionWaveSetColor(UserActionSource::WaveArea, UserActionType::SetWaveColor);
        action->target = target;
        return Act(action);
    }
    bool Rename(const QString& name)
    {
        WhenShown<RenameDialog>([name](RenameDialog* dialog) {
            dialog->findChild<QLineEdit*>("lineEdit")->setText(name);
            dialog->accept();
        });
        return Act(new UserAction(UserActionSource::WaveArea, UserActionType::RenameWave, UserActionThread::Worker));
    }
    // A press on the expander of the bus row.
    bool Expand(const QString& bus)
    {
        if (!ZarTest::WaitFor([&] { return !panel.NameView()->Labels().isEmpty(); }))
            return false;
        CfgObject* row = Row(bus);
        auto* press = new UserActionMouse(UserActionSource::NameColumn, UserActionType::Mouse, UserActionThread::Worker);
        press->button = Qt::LeftButton;
        press->press = true;
        press->position = QPoint(1, row->VerticalOffset() + int(row->Height()) / 2);
        return Act(press);
    }
    // A key with Control held, as typed in the name column.
    bool ControlKey(int key)
    {
        panel.SetModifierSource([] { return Qt::KeyboardModifiers(Qt::ControlModifier); });
        auto* press = new UserActionKeyboard(UserActionSource::NameColumn, UserActionType::Keyboard);
        press->key = key;
        press->pressed = true;
        const bool acted = Act(press);
        panel.SetModifierSource([] { return Qt::KeyboardModifiers(Qt::NoModifier); });
        return acted;
    }
    // The selected rows dragged onto the upper half of the row named.
    bool DragOnto(const QString& name)
    {
        QVector<CfgObject*> moved = Cfg().SelectedObjects();
        const CfgObject* target = Row(name);
        QMimeData mime;
        mime.setData(DragAndDrop::AddSignalsMime, "x");
        const QPoint at(10, target->VerticalOffset() + 2);
        QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panel.NameView()->Drawing(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panel.NameView()->Drawing(), &move);
        panel.Drops()->DropMoveWave(moved);
        return Settle();
    }

    QString path;
    QString promptAnswer = QStringLiteral("named");
};

// The layout a viewer window shows of the database in a process of its
// own; logged gets what the window logged.
QStringList Reopened(const QString& database, const QString& settingsPath, QStringList* logged)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(ZarTest::BinaryDir() + QStringLiteral("/tests/viewer_layoutchild"), {database, settingsPath});
    if (!child.waitForStarted(10000) || !child.waitForFinished(60000))
        return {QStringLiteral("the viewer did not run")};
    QStringList layout;
    for (const QString& line : QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("LAYOUT ")))
            layout << line.mid(7);
        else if (line.startsWith(QLatin1String("LOG ")))
            *logged << line.mid(4);
        else if (line == QLatin1String("OPENED 0"))
            layout << QStringLiteral("the database did not open");
    }
    return layout;
}

using Edit = std::function<bool(ReopenFixture&)>;

}  // namespace

Q_DECLARE_METATYPE(Edit)

class LayoutReopenTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyEditComesBackInANewProcess_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("shown");  // the rows in display order, after the edit
        auto select = [](ReopenFixture& f, const QStringList& names) { f.Select(names); };
        QTest::newRow("a bus created") << Edit([=](ReopenFixture& f) {
            select(f, {"a", "b", "c"});
            return f.Bus(true, false, false);
        }) << "data a[2..0] nib";
        // The road that lost the whole layout: the split bus sits among the
        // hidden waves, its action still recorded.
        QTest::newRow("a bus created and split, another wave renamed") << Edit([=](ReopenFixture& f) {
            select(f, {"a", "b", "c"});
            if (!f.Bus(true, false, false))
                return false;
            select(f, {"a[2..0]"});
            if (!f.Bus(false, true, false))
                return false;
            select(f, {"nib"});
            return f.Rename(QStringLiteral("nibble"));
        }) << "data a b c nibble";
        QTest::newRow("a bus expanded") << Edit([](ReopenFixture& f) { return f.Expand(QStringLiteral("nib")); })
                                        << "data a b c nib nib[3] nib[2] nib[1] nib[0]";
        QTest::newRow("a bus split") << Edit([=](ReopenFixture& f) {
            select(f, {"nib"});
            return f.Bus(false, true, false);
        }) << "data a b c nib[0] nib[1] nib[2] nib[3]";
        QTest::newRow("a bus swapped") << Edit([=](ReopenFixture& f) {
            select(f, {"data"});
            return f.Bus(false, false, true);
        }) << "data a b c nib";
        QTest::newRow("a bus created, then deleted") << Edit([=](ReopenFixture& f) {
            select(f, {"a", "b", "c"});
            if (!f.Bus(true, false, false))
                return false;
            select(f, {"a[2..0]"});
            return f.Reorder(false, false, false, true);
        }) << "data nib";
        QTest::newRow("a member taken out of a created bus") << Edit([=](ReopenFixture& f) {
            select(f, {"a", "b", "c"});
            if (!f.Bus(true, false, false) || !f.Expand(QStringLiteral("a[2..0]")))
                return false;
            select(f, {"b"});
            return f.Reorder(false, false, false, true);
        }) << "data a[2..0] a c nib";
        QTest::newRow("a member taken out of an expanded bus") << Edit([=](ReopenFixture& f) {
            if (!f.Expand(QStringLiteral("nib")))
                return false;
            select(f, {"nib[1]"});
            return f.Reorder(false, false, false, true);
        }) << "data a b c nib nib[3] nib[2] nib[0]";
        QTest::newRow("a group made") << Edit([=](ReopenFixture& f) {
            f.promptAnswer = QStringLiteral("G");
            select(f, {"a", "b"});
            return f.Group(true);
        }) << "data G a b c nib";
        QTest::newRow("a group made and split again") << Edit([=](ReopenFixture& f) {
            f.promptAnswer = QStringLiteral("G");
            select(f, {"a", "b"});
            if (!f.Group(true))
                return false;
            select(f, {"G"});
            return f.Group(false);
        }) << "data a b c nib";
        QTest::newRow("a group with a bus inside deleted") << Edit([=](ReopenFixture& f) {
            select(f, {"a", "b", "c"});
            if (!f.Bus(true, false, false))
                return false;
            f.promptAnswer = QStringLiteral("G");
            select(f, {"a[2..0]", "nib"});
            if (!f.Group(true))
                return false;
            select(f, {"G"});
            return f.Reorder(false, false, false, true);
        }) << "data";
        QTest::newRow("a separator") << Edit([=](ReopenFixture& f) {
            f.promptAnswer = QStringLiteral("sep");
            select(f, {"c"});
            return f.Act(new UserAction(UserActionSource::WaveArea, UserActionType::AddSeparator, UserActionThread::Gui));
        }) << "data a b c sep nib";
        QTest::newRow("a separator inside a group") << Edit([=](ReopenFixture& f) {
            f.promptAnswer = QStringLiteral("G");
            select(f, {"a", "b"});
            if (!f.Group(true))
                return false;
            f.promptAnswer = QStringLiteral("sep");
            select(f, {"b"});
            return f.Act(new UserAction(UserActionSource::WaveArea, UserActionType::AddSeparator, UserActionThread::Gui));
        }) << "data G a b sep c nib";
        QTest::newRow("renamed") << Edit([=](ReopenFixture& f) {
            select(f, {"b"});
            return f.Rename(QStringLiteral("renamed <&\"'>"));
        }) << "data a renamed <&\"'> c nib";
        QTest::newRow("colours of name, value and wave") << Edit([=](ReopenFixture& f) {
            select(f, {"b", "nib"});
            return f.Color(UserActionWaveSetColor::Name, Qt::yellow) &&
                   f.Color(UserActionWaveSetColor::Value, QColor(10, 20, 30, 40)) &&
                   f.Color(UserActionWaveSetColor::Wave, Qt::magenta);
        }) << "data a b c nib";
        QTest::newRow("default colours") << Edit([=](ReopenFixture& f) {
            select(f, {"a"});
            if (!f.Color(UserActionWaveSetColor::All, Qt::red))
                return false;
            select(f, {"a"});
            auto* action = new UserActionWaveSetColor(UserActionSource::WaveArea, UserActionType::SetWaveColor);
            action->target = UserActionWaveSetColor::Default;
            return f.Act(action);
        }) << "data a b c nib";
        QTest::newRow("radix") << Edit([=](ReopenFixture& f) {
            select(f, {"data", "nib"});
            auto* radix = new UserActionWaveSetRadix(UserActionSource::WaveArea, UserActionType::SetRadix);
            radix->radix = 5;
            return f.Act(radix);
        }) << "data a b c nib";
        QTest::newRow("height") << Edit([=](ReopenFixture& f) {
            select(f, {"c"});
            WhenShown<QInputDialog>([](QInputDialog* dialog) {
                dialog->setIntValue(44);
                dialog->accept();
            });
            return f.Act(new UserAction(UserActionSource::WaveArea, UserActionType::SetWaveHeight, UserActionThread::Worker));
        }) << "data a b c nib";
        QTest::newRow("analog format") << Edit([=](ReopenFixture& f) {
            select(f, {"data"});
            WhenShown<AnalogWaveCfg>([](AnalogWaveCfg* dialog) {
                dialog->findChild<QCheckBox*>("UnsignedValue_checkBox")->click();
                dialog->findChild<QLineEdit*>("HeightInPixels_lineEdit")->setText("60");
                Press(dialog, "Close_pushButton");
            });
            auto* format = new UserActionWaveSetFormat(UserActionSource::WaveArea, UserActionType::SetFormat,
                                                       UserActionThread::Gui);
            format->format = 1;
            return f.Act(format);
        }) << "data a b c nib";
        QTest::newRow("cut and paste") << Edit([=](ReopenFixture& f) {
            select(f, {"a"});
            if (!f.Reorder(false, true, false, false))
                return false;
            select(f, {"nib"});
            return f.Reorder(false, false, true, false);
        }) << "data b c nib a";
        QTest::newRow("copy and paste") << Edit([=](ReopenFixture& f) {
            select(f, {"a"});
            if (!f.Reorder(true, false, false, false))
                return false;
            select(f, {"c"});
            return f.Reorder(false, false, true, false);
        }) << "data a b c a nib";
        QTest::newRow("a row dragged") << Edit([=](ReopenFixture& f) {
            select(f, {"nib"});
            return f.DragOnto(QStringLiteral("a"));
        }) << "data nib a b c";
        QTest::newRow("a row deleted") << Edit([=](ReopenFixture& f) {
            select(f, {"b"});
            return f.Reorder(false, false, false, true);
        }) << "data a c nib";
        QTest::newRow("every row deleted") << Edit([=](ReopenFixture& f) {
            select(f, {"data"});
            return f.ControlKey(Qt::Key_A) && f.Act([] {
                auto* press = new UserActionKeyboard(UserActionSource::NameColumn, UserActionType::Keyboard);
                press->key = Qt::Key_Delete;
                press->pressed = true;
                return press;
            }());
        }) << "";
        // Markers are not kept by the file: the layout around them is.
        QTest::newRow("markers added") << Edit([](ReopenFixture& f) {
            return f.Act(new UserAction(UserActionSource::WaveArea, UserActionType::AddMarker, UserActionThread::Worker));
        }) << "data a b c nib";
        QTest::newRow("time unit, short names and a zoom") << Edit([](ReopenFixture& f) {
            auto* unit = new UserActionTimeUnit;
            unit->apply = true;
            unit->unit = QStringLiteral("us");
            auto* zoom = new UserActionZoom(UserActionSource::WaveArea, UserActionType::VisibleRange);
            zoom->firstSample = 10;
            zoom->lastSample = 30;
            zoom->notFromScrollBar = true;
            return f.Act(unit) &&
                   f.Act(new UserAction(UserActionSource::WaveArea, UserActionType::TimeScaleButton,
                                        UserActionThread::Worker)) &&
                   f.Act(zoom);
        }) << "data a b c nib";
    }
    void everyEditComesBackInANewProcess()
    {
        QFETCH(Edit, edit);
        QFETCH(QString, shown);
        QString path;
        QString settingsPath;
        QStringList before;
        {
            ReopenFixture f;
            QVERIFY(f.panel.DataBaseState().IsOpen());
            path = f.path;
            settingsPath = f.settings.fileName();
            QVERIFY(edit(f));
            QVERIFY(f.Settle());
            QStringList rows;
            for (const CfgObject* object : f.Cfg().DisplayList())
                rows << object->Name();
            QCOMPARE(rows.join(' '), shown);
            before = LayoutLines(f.Cfg());
        }
        // The end of the program wrote what was pending (an edit that
        // changed nothing of the layout writes nothing), as a layout the
        // check of the next open takes.
        const QString cfgPath = SdfIntf::WaveConfigPath(path);
        QVERIFY(!QFile::exists(cfgPath + QStringLiteral(".bad")));
        QStringList logged;
        const QStringList after = Reopened(path, settingsPath, &logged);
        QCOMPARE(after, before);
        QCOMPARE(logged, QStringList());
    }

    // Edits of a long list and zooms, back to back on the action worker,
    // while the writer writes each change at once: every edit goes through
    // while a layout is being written, and zooms find rows still to copy.
    // The program's end then writes the last state, and a new process opens
    // it as it was.
    void editsWhileTheLayoutIsWrittenComeBackWhole()
    {
        QString path;
        QString settingsPath;
        QStringList before;
        {
            ReopenFixture f(LongListSdf(5000));
            QVERIFY(f.panel.DataBaseState().IsOpen());
            path = f.path;
            settingsPath = f.settings.fileName();
            f.Cfg().WriteCache().SetDelay(1);
            for (CfgObject* object : f.Cfg().DisplayList())
                object->SetSelected(true);
            for (int i = 0; i < 40; ++i) {
                auto* swap = new UserActionWaveReorder(UserActionSource::WaveArea, UserActionType::ReorderWaves,
                                                       UserActionThread::Gui);
                swap->swap = true;
                f.queue->Add(swap);
                auto* zoom = new UserActionZoom(UserActionSource::WaveArea, UserActionType::VisibleRange);
                zoom->firstSample = quint64(i % 7);
                zoom->lastSample = quint64(40 + i % 11);
                zoom->notFromScrollBar = true;
                f.queue->Add(zoom);
            }
            // Eighty actions over a long list: long on a slow machine.
            QVERIFY(ZarTest::WaitFor([&] { return f.Settle(); }, 300000));
            QVERIFY(f.Cfg().WriteCache().WriteCount() > 0);
            before = LayoutLines(f.Cfg());
        }
        QVERIFY(!QFile::exists(SdfIntf::WaveConfigPath(path) + QStringLiteral(".bad")));
        QStringList logged;
        const QStringList after = Reopened(path, settingsPath, &logged);
        QCOMPARE(after, before);
        QCOMPARE(logged, QStringList());
    }
};

ZAR_TEST(LayoutReopenTest)
#include "tst_layoutreopen.moc"
