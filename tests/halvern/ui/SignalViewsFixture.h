// The signal selection page without its window: the three signal lists
// with their filter panels over a small project, and the signal action
// handler serving their actions in order, as the action queue would.
//
// IP "ip1" has capture unit "cu1" with data groups "dgA" (top/a/x, top/a/y,
// 8 bits each, and the 1-bit top/b) and "dgB" (top/c, 8 bits), and capture
// unit "cu2" with "dgC" (top/d, 8 bits, and top/e, 1 bit and data only).
// IP "ip2" has capture unit "cu3" with "dgD" (other/f, 8 bits).
#pragma once

#include "halvern/HProjectItems.h"
#include "halvern/HSignal.h"
#include "halvern/HTrigger.h"
#include "halvern/ui/HSignalAction.h"
#include "halvern/ui/HSignalActionHandler.h"
#include "halvern/ui/HSignalsTreeView.h"
#include "halvern/ui/HSignalsTreeViewFilter.h"
#include "halvern/ui/SelectedSignalsTreeView.h"
#include "halvern/ui/TriggerSignalsTreeView.h"

#include "debugging/ValueWidget.h"

#include "common/ZarMsgBox.h"

#include <QHash>
#include <QQueue>
#include <QWidget>

#include <memory>

struct SignalViewsFixture
{
    HIpList ips{true};
    HSignalList selected{false};
    HSignalList trigger{false};
    QHash<QString, HSignal*> signal;
    QHash<QString, HCaptureUnit*> unit;
    QHash<QString, HDataGroup*> group;

    QWidget page;
    AllSignalsTreeView* allView;
    SelectedSignalsTreeView* selectedView;
    TriggerSignalsTreeView* triggerView;
    HSignalsTreeViewFilter* allFilter;
    HSignalsTreeViewFilter* selectedFilter;
    HSignalsTreeViewFilter* triggerFilter;
    HSignalActionHandler handler;
    QQueue<HAction*> pending;
    QList<qint32> handledTypes;
    QStringList warnings;
    QMetaObject::Connection warningLink;

    SignalViewsFixture()
    {
        HIp* ip1 = AddIp(QStringLiteral("ip1"));
        HCaptureUnit* cu1 = AddUnit(ip1, QStringLiteral("cu1"));
        HDataGroup* dgA = AddGroup(cu1, QStringLiteral("dgA"));
        AddSignal(dgA, QStringLiteral("top/a/x"), 8);
        AddSignal(dgA, QStringLiteral("top/a/y"), 8);
        AddSignal(dgA, QStringLiteral("top/b"), 1);
        AddSignal(AddGroup(cu1, QStringLiteral("dgB")), QStringLiteral("top/c"), 8);
        HDataGroup* dgC = AddGroup(AddUnit(ip1, QStringLiteral("cu2")), QStringLiteral("dgC"));
        AddSignal(dgC, QStringLiteral("top/d"), 8);
        AddSignal(dgC, QStringLiteral("top/e"), 1)->SetDataOnly(1);
        HIp* ip2 = AddIp(QStringLiteral("ip2"));
        AddSignal(AddGroup(AddUnit(ip2, QStringLiteral("cu3")), QStringLiteral("dgD")), QStringLiteral("other/f"), 8);
        ips.RebuildSignals();
        selected.SetName(QStringLiteral("SelectedSignals"));
        trigger.SetName(QStringLiteral("TriggerSignals"));

        allView = new AllSignalsTreeView(&page);
        selectedView = new SelectedSignalsTreeView(&page);
        triggerView = new TriggerSignalsTreeView(&page);
        allFilter = new HSignalsTreeViewFilter(&page);
        selectedFilter = new HSignalsTreeViewFilter(&page);
        triggerFilter = new HSignalsTreeViewFilter(&page);
        allFilter->SetTreeView(allView);
        selectedFilter->SetTreeView(selectedView);
        triggerFilter->SetTreeView(triggerView);
        triggerFilter->SetListViewOnly(true);
        allView->SetSignals(&ips.AllSignals());
        selectedView->SetSignals(&selected);
        triggerView->SetSignals(&trigger);
        handler.Init(&ips, allFilter, selectedFilter, triggerFilter, allView, selectedView, triggerView);
        for (HSignalsTreeView* view : Views())
            QObject::connect(view, &HSignalsTreeView::Action, [this](HAction* action) { pending.enqueue(action); });
        page.resize(1200, 600);
        ZarMsgBox::setGuiEnabled(false);
        warningLink = QObject::connect(ZarMsgBox::Instance(), &ZarMsgBox::MessageChannel,
                                       [this](const QString& text) { warnings << text; });
    }
    ~SignalViewsFixture()
    {
        QObject::disconnect(warningLink);
        Drain();
    }

    QList<HSignalsTreeView*> Views() const { return {allView, selectedView, triggerView}; }

    HIp* AddIp(const QString& name)
    {
        auto* ip = new HIp(true);
        ip->SetName(name);
        ips.Append(ip);
        return ip;
    }
    HCaptureUnit* AddUnit(HIp* ip, const QString& name)
    {
        auto* captureUnit = new HCaptureUnit(ip, true);
        captureUnit->SetName(name);
        ip->AddCaptureUnit(captureUnit);
        unit.insert(name, captureUnit);
        return captureUnit;
    }
    HDataGroup* AddGroup(HCaptureUnit* captureUnit, const QString& name)
    {
        auto* dataGroup = new HDataGroup(captureUnit, true);
        dataGroup->SetName(name);
        captureUnit->AddDataGroup(dataGroup);
        group.insert(name, dataGroup);
        return dataGroup;
    }
    HSignal* AddSignal(HDataGroup* dataGroup, const QString& name, int width)
    {
        auto* each = new HSignal(dataGroup);
        each->SetName(name);
        each->SetWidth(width);
        each->SetSigId(signal.size());
        dataGroup->AddSignal(each);
        signal.insert(name, each);
        return each;
    }

    // Runs the queued actions in order, as the queue's handler chain would.
    void Drain()
    {
        while (!pending.isEmpty()) {
            HAction* action = pending.dequeue();
            handler.Handle(action);
            handledTypes << action->Type();
            if (action->AutoDelete())
                delete action;
        }
    }

    // The rows of named signals in a view.
    HSignalsTreeViewItemList Items(HSignalsTreeView* view, const QStringList& names) const
    {
        HSignalsTreeViewItemList items;
        for (const QString& name : names)
            items << view->Model()->FindItem(signal.value(name));
        return items;
    }
    // Sends an action as a view would, and serves it.
    void Send(qint32 type, int source, int target, const HSignalsTreeViewItemList& items)
    {
        auto* action = new HSignalAction(type);
        action->SetSourceView(source);
        action->SetTargetView(target);
        action->SetItems(items);
        action->SetRunInGuiThread(true);
        pending.enqueue(action);
        Drain();
    }
    // What a view shows, as nested names: "top(a(x,y),b)".
    static QString Shown(const HSignalsTreeView* view, const QModelIndex& parent = QModelIndex())
    {
        QStringList rows;
        const QAbstractItemModel* shown = view->model();
        for (int row = 0; row < shown->rowCount(parent); ++row) {
            const QModelIndex at = shown->index(row, 0, parent);
            QString text = at.data().toString();
            if (shown->rowCount(at) > 0)
                text += QLatin1Char('(') + Shown(view, at) + QLatin1Char(')');
            rows << text;
        }
        return rows.join(QLatin1Char(','));
    }
    QStringList Names(const HSignalList& list) const
    {
        QStringList names;
        for (const HSignal* each : list.Items())
            names << each->Name();
        return names;
    }
};
