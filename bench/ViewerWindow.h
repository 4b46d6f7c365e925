// The viewer window (the one Nerith shows in a tab, offscreen, 1200 x 800)
// on one database, and the inputs of a user, as the wave list benches drive
// it: real key presses and clicks on its columns, each followed until the
// window has handled it.
#pragma once

#include "bench/BenchSupport.h"
#include "viewer/model/CfgObject.h"
#include "viewer/model/SyrinthPersistentSettings.h"
#include "viewer/model/WavesCfg.h"
#include "viewer/widgets/DrawingWidget.h"
#include "viewer/widgets/Syrinth.h"
#include "viewer/widgets/WaveLabelView.h"
#include "viewer/widgets/WavePanel.h"
#include "viewer/widgets/WaveView.h"

#include <QCoreApplication>
#include <QTest>

#include <atomic>
#include <memory>

class ViewerWindow
{
public:
    explicit ViewerWindow(const QString& settingsPath) : settings(settingsPath)
    {
        // A bus made by a case asks nobody for its signal order.
        settings.SetBusSignalOrderShowDialog(false);
        window = std::make_unique<Syrinth>(nullptr, &settings);
        window->resize(1200, 800);
        window->show();
        panel = window->findChild<WavePanel*>();
    }
    ~ViewerWindow()
    {
        if (panel)
            panel->WaitIdle();
    }
    ViewerWindow(const ViewerWindow&) = delete;
    ViewerWindow& operator=(const ViewerWindow&) = delete;

    // Until the queue has served everything, including what the actions it
    // served queued in their turn, and the columns have composed.
    bool Settle()
    {
        for (int round = 0; round < 2; ++round) {
            std::atomic<bool> reached{false};
            Q_EMIT panel->UserActionEvent(new Sentinel(&reached));
            if (!Await([&] { return reached.load(); }, InputLimitMs))
                return false;
            panel->WaitIdle();
            QCoreApplication::processEvents();
        }
        return true;
    }

    QWidget* Names() const { return panel->NameView()->Drawing(); }
    QWidget* Waves() const { return panel->View()->Drawing(); }

    // A key pressed and released on the column, as the user types it;
    // without settle, the next input follows at once.
    bool Key(QWidget* column, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool settle = true)
    {
        QTest::keyPress(column, key, modifiers);
        const bool pressed = !settle || Settle();
        QTest::keyRelease(column, key, modifiers);
        return pressed && (!settle || Settle());
    }

    // A click on the name of the row shown at that height of the column.
    bool Click(int y)
    {
        QTest::mouseClick(Names(), Qt::LeftButton, Qt::NoModifier, QPoint(20, y));
        return Settle();
    }

    int Rows() const { return panel->DataBaseState().Cfg().DisplayList().size(); }

    // The configuration file written now rather than 5 s later.
    void WriteConfiguration() { panel->DataBaseState().Cfg().FlushPendingWrite(); }

    WavePanel* panel = nullptr;

protected:
    // An input of the largest list may take minutes; a hang still ends.
    static constexpr qint64 InputLimitMs = 3600 * 1000;

    SyrinthPersistentSettings settings;
    std::unique_ptr<Syrinth> window;
};
