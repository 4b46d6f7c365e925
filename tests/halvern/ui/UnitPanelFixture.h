// The unit panel as the window wires it: the System Configuration page with
// its two lists on the project's unit lists, the unit action handler behind
// the engine's handler, and the real action queue between them. Message
// boxes are off; their texts are collected.
#pragma once

#include "ZarTest.h"

#include "halvern/HActionHandler.h"
#include "halvern/HActionQueue.h"
#include "halvern/HalvernCfg.h"
#include "halvern/ui/HDruneActionHandler.h"
#include "halvern/ui/HDruneActions.h"
#include "halvern/ui/HDruneListWidget.h"
#include "halvern/ui/HDruneSelectionWidget.h"
#include "halvern/ui/HDruneWidget.h"

#include "common/ZarMsgBox.h"

#include <QMimeData>

#include <memory>

struct UnitPanelFixture
{
    HalvernCfg project;
    // Before the panel: its teardown may still report.
    QStringList boxes;
    QStringList logs;
    QList<qint32> queued;
    HDruneSelectionWidget panel;
    HDruneActionHandler units{&project};
    HActionHandler chain{nullptr, &project, &units, nullptr, nullptr};
    std::unique_ptr<HActionQueue> queue{new HActionQueue(&chain)};

    explicit UnitPanelFixture(qint32 mode = HalvernCfg::Drune)
    {
        ZarMsgBox::setGuiEnabled(false);
        QObject::connect(ZarMsgBox::Instance(), &ZarMsgBox::MessageChannel, &panel,
                         [this](const QString& text) { boxes << text; });
        project.SetMode(mode);
        panel.SetProject(&project);
        Available()->SetDruneList(&project.Drunes().All());
        Selected()->SetDruneList(&project.Drunes().Selected());
        units.Init(&project.Drunes(), nullptr, nullptr, Available(), Selected());
        Attach(&panel, &HDruneSelectionWidget::Action);
        Attach(Available(), &HDruneListWidget::Action);
        Attach(Selected(), &HDruneListWidget::Action);
        Attach(&units, &HDruneActionHandler::Action);
        Attach(&chain, &HActionHandler::Action);
        for (HDruneListWidget* list : {Available(), Selected()})
            QObject::connect(list, &HDruneListWidget::Log, &panel,
                             [this](const QString& text, ZarLog::MessageType, bool) { logs << text; });
        QObject::connect(&units, &HDruneActionHandler::Log, &panel,
                         [this](const QString& text, ZarLog::MessageType, bool) { logs << text; });
        panel.resize(900, 600);
        panel.SetMode(mode);
        panel.show();
    }
    ~UnitPanelFixture()
    {
        queue.reset();
        ZarMsgBox::setGuiEnabled(true);
    }

    template <typename Source, typename Signal>
    void Attach(Source* source, Signal signal)
    {
        QObject::connect(source, signal, &panel, [this](HAction* action) { queued << action->Type(); });
        queue->Attach(source, signal);
    }

    HDruneListWidget* Available() const { return panel.AvailableList(); }
    HDruneListWidget* Selected() const { return panel.SelectedList(); }

    HDrune* AddUnit(const QString& name, const QString& address)
    {
        return Available()->AddDrune(name, QHostAddress(address));
    }

    // Waits until every action queued so far has run.
    bool Settle()
    {
        bool done = false;
        // The engine's handler marks it done (there is no window to refresh).
        auto* marker = new HAction(HActionType::RefreshSignalViews);
        marker->SetRunInGuiThread(true);
        marker->SetFinishedFlag(&done);
        queue->Append(marker);
        return ZarTest::WaitFor([&] { return done; });
    }

    // What a user's drag of the card at position from list `from` brings
    // to a drop at pos on list `to`.
    bool Drop(HDruneListWidget* from, int position, HDruneListWidget* to, const QPoint& pos)
    {
        HDruneWidget* card = from->CardAt(position);
        HDruneAction action(from->ListId() == HDruneListId::Available ? HDruneKind::Select : HDruneKind::Drag);
        action.column = from->ListId();
        action.index = position;
        QMimeData mime;
        mime.setData(HDruneDrag::Format(), HDruneDrag::Encode(action));
        mime.setText(HDruneDrag::Text());
        return to->Drop(&mime, pos, card);
    }
    // A point below every card of the list.
    static QPoint BelowCards(HDruneListWidget* list) { return QPoint(10, list->height() - 2); }

    QStringList Names(const QList<HDrune*>& list) const
    {
        QStringList names;
        for (const HDrune* drune : list)
            names << drune->Name();
        return names;
    }
};
