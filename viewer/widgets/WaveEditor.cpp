#include "WaveEditor.h"

#include "AnalogWaveCfg.h"
#include "CreateBusDialog.h"
#include "viewer/model/KeyMap.h"
#include "viewer/model/ObjectReorder.h"
#include "SmallWaveDialogs.h"
#include "viewer/model/SyrinthPersistentSettings.h"
#include "viewer/model/UserAction.h"
#include "WaveContextMenu.h"
#include "WaveLabelView.h"
#include "WavePanelSearch.h"
#include "WaveMarkers.h"
#include "WavePanel.h"
#include "viewer/model/WavePanelTrackProgress.h"
#include "viewer/model/WaveViewState.h"

#include "common/ZarGuiRequest.h"
#include "common/ZarMsgBox.h"
#include "sdf/SdfSignal.h"

namespace {

bool IsWave(const CfgObject* object)
{
    return object && object->Type() == CfgObject::Wave;
}

WaveCfg* AsWave(CfgObject* object)
{
    return IsWave(object) ? static_cast<WaveCfg*>(object) : nullptr;
}

bool IsBusMember(const CfgObject* object)
{
    return IsWave(object) && IsWave(object->Parent());
}

// The database's name of a signal, else the fallback (a signal made just
// now is not seen before the database is opened again).
QString SdfNameOf(SdfIntf& sdf, quint32 signalId, const QString& fallback)
{
    sdf.Lock(false);
    const SdfSignal* signal = sdf.SignalById(signalId);
    const QString name = signal ? signal->name : fallback;
    sdf.Unlock();
    return name;
}

// The one-bit member waves of the bus, one for each signal id, ids[i]
// driving the bus's bit i in the database: named name[bit(i)], with the
// database's name of the signal (else bus[i]). Hidden waves of those signals
// go. The names are read under one lock and the hidden waves looked up in
// one pass: a bus of thousands of bits in a list of a million rows.
QVector<WaveCfg*> NewMemberWaves(WavesCfg& cfg, SdfIntf& sdf, WaveCfg* bus, const QVector<quint32>& ids,
                                 const std::function<int(int)>& bit)
{
    qDeleteAll(cfg.HiddenWaves().TakeMany(ids));
    QVector<WaveCfg*> members;
    members.reserve(ids.size());
    sdf.Lock(false);
    for (int i = 0; i < ids.size(); ++i) {
        auto* member = new WaveCfg(&cfg.Shared());
        member->SetType(CfgObject::Wave);
        member->SetId(member->NextId());
        member->SetSignalId(ids[i]);
        member->SetLevel(bus->Level() + 1);
        member->SetWidth(1);
        member->SetName(QStringLiteral("%1[%2]").arg(bus->Name()).arg(bit(i)));
        const SdfSignal* signal = sdf.SignalById(ids[i]);
        member->SetSdfName(signal ? signal->name : QStringLiteral("%1[%2]").arg(bus->SdfName()).arg(i));
        member->SetParent(bus);
        members.append(member);
    }
    sdf.Unlock();
    return members;
}

}  // namespace

WaveEditor::WaveEditor(WavePanel* panel) : panel(panel) {}

WaveEditor::~WaveEditor() = default;

WavesCfg& WaveEditor::Cfg()
{
    return panel->database->Cfg();
}

ObjectReorder& WaveEditor::Reorder()
{
    if (!reorder || reorderCfg != &Cfg()) {
        reorderCfg = &Cfg();
        reorder = std::make_unique<ObjectReorder>(reorderCfg);
    }
    return *reorder;
}

void WaveEditor::SetNamePrompt(std::function<QString(const QString&, const QString&)> prompt)
{
    namePrompt = std::move(prompt);
}

void WaveEditor::EndEdit(qint32 refreshKind)
{
    panel->Refresh(refreshKind);
    Cfg().StoreCfgFile(false);
}

// ---------------------------------------------------------------------------
// Dispatch

namespace {

// Runs run on the action as its class; false when it is of another class.
template <typename Action, typename Run>
bool As(UserAction* action, Run run)
{
    auto* typed = dynamic_cast<Action*>(action);
    if (!typed)
        return false;
    run(*typed);
    return true;
}

}  // namespace

bool WaveEditor::Dispatch(UserAction* action)
{
    switch (action->getType()) {
    case UserActionType::SetWaveHeight:
        AskWaveHeight();
        return true;
    case UserActionType::GoToSample:
        GoToSample();
        return true;
    case UserActionType::SetWaveColor:
        return As<UserActionWaveSetColor>(action, [this](auto& a) { SetColor(a.target); });
    case UserActionType::SetRadix:
        return As<UserActionWaveSetRadix>(action, [this](auto& a) { SetRadix(a.radix); });
    case UserActionType::SetFormat:
        return As<UserActionWaveSetFormat>(action, [this](auto& a) { SetFormat(a.format != 0); });
    case UserActionType::RenameWave:
        Rename();
        return true;
    case UserActionType::ReorderWaves:
        // The first flag set wins.
        return As<UserActionWaveReorder>(action, [this](auto& a) {
            if (a.copy)
                CopyWaves();
            else if (a.cut)
                CutWaves();
            else if (a.paste)
                PasteWaves();
            else if (a.remove)
                DeleteWaves();
            else if (a.swap)
                SwapSignals();
        });
    case UserActionType::WaveBus:
        return As<UserActionWaveBus>(action, [this](auto& a) {
            if (a.create)
                CreateBus();
            else if (a.split)
                SplitBus();
            else if (a.swap)
                SwapBus();
        });
    case UserActionType::TimeScaleButton:
        ToggleShortNames();
        return true;
    case UserActionType::AddSeparator:
        AddSeparator();
        return true;
    case UserActionType::WaveGroup:
        return As<UserActionWaveGroup>(action, [this](auto& a) {
            if (a.make)
                MakeGroup();
            else if (a.split)
                SplitGroup();
        });
    case UserActionType::CopyNameValue:
        return As<UserActionCopyNameValue>(action, [this](auto& a) { CopyNamesValues(a.name, a.value); });
    case UserActionType::TimeUnit:
        return As<UserActionTimeUnit>(action, [this](auto& a) {
            if (a.apply)
                SetTimeUnit(a.unit);
        });
    default:
        return false;
    }
}

bool WaveEditor::ShortcutKey(qint32 key, Qt::KeyboardModifiers modifiers)
{
    const ShortcutSet* shortcuts = panel->activeShortcuts;
    if (!shortcuts)
        return false;
    auto find = [this](bool signal) {
        auto* action = new UserActionFind(signal ? UserActionSource::NameColumn : UserActionSource::WaveArea,
                                          UserActionType::Find, UserActionThread::Gui);
        action->forward = true;
        action->openFindSignal = signal;
        action->openFindValue = !signal;
        Q_EMIT panel->UserActionEvent(action);
    };
    auto selectAll = [this] {
        {
            WaveRefreshLocker lock(*panel->refresher);
            for (CfgObject* object : Cfg().DisplayList())
                object->SetSelected(true);
        }
        panel->Searches().SelectionChanged();
        panel->Refresh(27);
    };
    // The first match wins, in this order.
    const std::pair<const char*, std::function<void()>> table[] = {
        {"SC_BUS_CREATE", [this] { CreateBus(); }},
        {"SC_BUS_SPLIT", [this] { SplitBus(); }},
        {"SC_BUS_SWAP", [this] { SwapBus(); }},
        {"SC_COLOR_NAME", [this] { SetColor(UserActionWaveSetColor::Name); }},
        {"SC_COLOR_VALUE", [this] { SetColor(UserActionWaveSetColor::Value); }},
        {"SC_COLOR_WAVE", [this] { SetColor(UserActionWaveSetColor::Wave); }},
        {"SC_COLOR_ALL", [this] { SetColor(UserActionWaveSetColor::All); }},
        {"SC_COLOR_DEFAULT", [this] { SetColor(UserActionWaveSetColor::Default); }},
        {"SC_COPY_NAME", [this] { CopyNamesValues(true, false); }},
        {"SC_COPY_VALUE", [this] { CopyNamesValues(false, true); }},
        {"SC_COPY_NAME_AND_VALUE", [this] { CopyNamesValues(true, true); }},
        {"SC_GROUP_CREATE", [this] { MakeGroup(); }},
        {"SC_GROUP_SPLIT", [this] { SplitGroup(); }},
        {"SC_FIND_SIGNAL", [find] { find(true); }},
        {"SC_FIND_VALUE", [find] { find(false); }},
        {"SC_RADIX_BIN", [this] { SetRadix(WaveCfg::Binary); }},
        {"SC_RADIX_HEX", [this] { SetRadix(WaveCfg::Hexadecimal); }},
        {"SC_RADIX_UNSIGNED", [this] { SetRadix(WaveCfg::Unsigned); }},
        {"SC_RADIX_TWOS_COMPLEMENT", [this] { SetRadix(WaveCfg::SignedTwos); }},
        {"SC_RADIX_SIGN_BIT", [this] { SetRadix(WaveCfg::SignedSignBit); }},
        {"SC_SEPRATOR_ADD", [this] { AddSeparator(); }},
        {"SC_SELECT_ALL", selectAll},
        {"SC_WAVE_COPY", [this] { CopyWaves(); }},
        {"SC_WAVE_CUT", [this] { CutWaves(); }},
        {"SC_WAVE_PASTE", [this] { PasteWaves(); }},
        {"SC_WAVE_DELETE", [this] { DeleteWaves(); }},
        {"SC_WAVE_RENAME", [this] { Rename(); }},
        {"SC_WAVE_HEIGHT", [this] { AskWaveHeight(); }},
        {"SC_WAVE_SWAP", [this] { SwapSignals(); }},
        {"SC_GO_TO_SAMPLE", [this] { GoToSample(); }},
    };
    for (const auto& entry : table) {
        if (shortcuts->Matches(QLatin1String(entry.first), key, modifiers)) {
            entry.second();
            return true;
        }
    }
    return false;
}

bool WaveEditor::NamePressed(const QPoint& position)
{
    quint32 objectId = 0;
    bool expanded = false;
    {
        WaveRefreshLocker lock(*panel->refresher);
        if (!panel->nameView->ToggleExpand(position, &objectId, &expanded))
            return false;
    }
    if (WaveCfg* bus = AsWave(Cfg().FindDisplayedObject(objectId))) {
        ExpandBus(bus);
    } else {
        Cfg().StoreCfgFile(false);
        panel->Refresh(25);
    }
    return true;
}

void WaveEditor::ShowContextMenu(const QPoint& position, qint32, const QPoint& globalPosition)
{
    CfgObject* object = panel->nameView->ObjectAt(QPoint(0, position.y()));
    if (object && !object->Selected()) {
        {
            WaveRefreshLocker lock(*panel->refresher);
            object->SetSelected(true);
        }
        panel->Searches().SelectionChanged();
        panel->Refresh(8);
    }
    WaveContextMenu menu(panel, &Cfg(), panel->settings);
    // Nothing selected: an empty menu, which is not shown.
    if (menu.actions().isEmpty())
        return;
    connect(&menu, &WaveContextMenu::UserActionEvent, panel, &WavePanel::UserActionEvent);
    menu.exec(globalPosition);
}

// ---------------------------------------------------------------------------
// Buses

void WaveEditor::RunBusOperation(const QString& text, const std::function<SdfAction*()>& makeAction,
                                 const std::function<bool(SdfAction* action)>& change, qint32 refreshKind)
{
    Q_EMIT panel->ShowProgressBusDialog(text, true);
    panel->SetFeatureLock(UiFeatureWaveList, true);
    WavesCfg& cfg = Cfg();
    bool newSignal = false;
    bool reopened = true;
    {
        WaveRefreshLocker lock(*panel->refresher);
        SdfAction* action = makeAction();
        bool exact = false;
        bool succeeded = false;
        if (cfg.Actions().FindEquivalent(action, exact)) {
            succeeded = true;
        } else {
            // The busy dialog shows how far the database's edit has come.
            std::atomic<quint8> progress{0};
            WavePanelTrackProgress tracker;
            connect(&tracker, &WavePanelTrackProgress::UpdateProgress, panel, &WavePanel::UpdateProgress);
            tracker.Start(&progress);
            bool modified = false;
            succeeded = action->Apply(&progress, &modified) == 0;
            tracker.Stop();
            // An edit the database had already made adds no signal.
            newSignal = succeeded && modified;
        }
        // The database is opened again so that the new signal reads; the
        // rows in memory are the layout, and stay (the file is not read
        // again).
        if (newSignal)
            reopened = panel->database->Sdf().ReadAddedSignals() == 0;
        if (succeeded && reopened)
            change(action);
        else
            change(nullptr);
        if (newSignal && reopened)
            cfg.Actions().BuildTree({action});
        else
            delete action;
    }
    Q_EMIT panel->ShowProgressBusDialog(QString(), false);
    // Written 5 s later on a thread of its own, as after every other edit.
    cfg.StoreCfgFile(false);
    if (!reopened) {
        // The database changed and no longer opens: loaded again as any
        // file is (a failure or refresh 1 releases the lock).
        panel->Reload(false);
    } else if (newSignal) {
        panel->Refresh(1);
    } else {
        panel->SetFeatureLock(UiFeatureWaveList, false);
        panel->Refresh(refreshKind);
    }
}

void WaveEditor::CreateBus()
{
    WavesCfg& cfg = Cfg();
    // The selected waves: separators and groups among the selection are
    // passed over. A bus is made of single bits: a wider wave has no one
    // bit to give.
    QVector<CfgObject*> selected;
    for (CfgObject* object : cfg.SelectedObjects()) {
        if (!IsWave(object))
            continue;
        if (static_cast<const WaveCfg*>(object)->Width() != 1)
            return;
        selected.append(object);
    }
    if (selected.size() < 2)
        return;
    QVector<CfgObject*> members = selected;
    QString busName;
    bool apply = false;
    SyrinthPersistentSettings* settings = panel->settings;
    ZarGuiRequest::Run(panel, [&] {
        CreateBusDialog dialog(&members, settings);
        if (!settings || settings->BusSignalOrderShowDialog()) {
            dialog.exec();
            apply = dialog.Applied();
        } else {
            apply = true;
        }
        busName = dialog.BusName();
    });
    if (!apply || members.size() < 2)
        return;
    // The database's member list starts at bit 0: the last member.
    QVector<quint32> ids;
    for (auto it = members.crbegin(); it != members.crend(); ++it)
        ids.append(static_cast<const WaveCfg*>(*it)->SignalId());
    SdfIntf* sdf = &panel->database->Sdf();
    RunBusOperation(
        tr("Creating bus..."),
        [&]() -> SdfAction* {
            auto* action = new SdfActionCreateBus(sdf);
            action->SetSignalIds(ids);
            action->SetName(busName);
            return action;
        },
        [&](SdfAction* action) {
            if (!action)
                return false;
            const quint32 busId = static_cast<SdfActionCreateBus*>(action)->DstId();
            cfg.HiddenWaves().Remove(busId);
            auto* bus = static_cast<WaveCfg*>(selected.first()->Clone());
            bus->SetParent(nullptr);
            bus->SetLevel(0);
            bus->SetSignalId(busId);
            bus->SetWidth(quint32(ids.size()));
            bus->SetName(busName);
            bus->SetSdfName(SdfNameOf(*sdf, busId, busName));
            bus->SetExpanded(false);
            // The members below the bus, most significant first.
            for (const CfgObject* member : qAsConst(members)) {
                CfgObject* copy = member->Clone();
                copy->SetParent(bus);
                copy->SetSelected(false);
                bus->AddChild(copy);
            }
            ObjectReorder::FixLevels({bus});
            QVector<CfgObject*> placed{bus};
            Reorder().MoveObjects(true, selected.first(), placed);
            QVector<CfgObject*> leaving;
            for (CfgObject* object : selected) {
                if (!IsBusMember(object))
                    leaving.append(object);
            }
            Reorder().RemoveObjects(leaving, false, false);
            cfg.UpdateDisplayList();
            cfg.UpdateTextWidths();
            return true;
        },
        10);
}

void WaveEditor::ExpandBus(WaveCfg* bus)
{
    if (!bus)
        return;
    WavesCfg& cfg = Cfg();
    SdfIntf* sdf = &panel->database->Sdf();
    const quint32 busSignal = bus->SignalId();
    const QVector<quint32> children = bus->ChildSignalIds();
    RunBusOperation(
        tr("Expanding bus..."),
        [&]() -> SdfAction* {
            auto* action = new SdfActionExpandBus(sdf);
            action->SetSrcId(busSignal);
            action->SetSignalIds(children);
            return action;
        },
        [&](SdfAction* action) {
            if (!action) {
                bus->SetExpanded(!bus->Expanded());
                cfg.UpdateDisplayList();
                return false;
            }
            const QVector<quint32> ids = action->TargetIds();
            if (bus->Children().size() == ids.size())
                return true;
            const QList<CfgObject*> old = bus->Children();
            qDeleteAll(bus->TakeObjects(QVector<CfgObject*>(old.begin(), old.end())));
            const int count = ids.size();
            const bool swapped = bus->SwappedBus();
            const QVector<WaveCfg*> members =
                NewMemberWaves(cfg, *sdf, bus, ids, [count, swapped](int i) { return swapped ? count - 1 - i : i; });
            // The highest bit first.
            QList<CfgObject*> shown;
            shown.reserve(count);
            for (auto it = members.crbegin(); it != members.crend(); ++it)
                shown.append(*it);
            bus->PrependChildren(shown, false);
            cfg.UpdateDisplayList();
            cfg.UpdateTextWidths();
            return true;
        },
        19);
}

WaveCfg* WaveEditor::SelectedBus()
{
    const QVector<CfgObject*> selected = Cfg().SelectedObjects();
    WaveCfg* bus = selected.isEmpty() ? nullptr : AsWave(selected.first());
    return bus && bus->Width() >= 2 ? bus : nullptr;
}

void WaveEditor::SplitBus()
{
    WavesCfg& cfg = Cfg();
    WaveCfg* bus = SelectedBus();
    if (!bus)
        return;
    SdfIntf* sdf = &panel->database->Sdf();
    const quint32 busSignal = bus->SignalId();
    const QVector<quint32> children = bus->ChildSignalIds();
    RunBusOperation(
        tr("Splitting bus..."),
        [&]() -> SdfAction* {
            auto* action = new SdfActionSplitBus(sdf);
            action->SetSrcId(busSignal);
            action->SetSignalIds(children);
            return action;
        },
        [&](SdfAction* action) {
            if (!action)
                return false;
            const QVector<quint32> ids = action->TargetIds();
            if (!bus->HasChildren()) {
                // Bit 0 on top.
                for (WaveCfg* member : NewMemberWaves(cfg, *sdf, bus, ids, [](int i) { return i; }))
                    bus->AddChild(member);
            }
            const QList<CfgObject*>& kids = bus->Children();
            QVector<CfgObject*> members(kids.begin(), kids.end());
            Reorder().MoveObjects(false, bus, members);
            // The bus stays among the hidden waves: the recorded split names
            // it, and it can be shown again.
            Reorder().RemoveObjects({bus}, true, false);
            cfg.UpdateDisplayList();
            cfg.UpdateTextWidths();
            return true;
        },
        11);
}

void WaveEditor::SwapBus()
{
    WavesCfg& cfg = Cfg();
    WaveCfg* bus = SelectedBus();
    if (!bus)
        return;
    SdfIntf* sdf = &panel->database->Sdf();
    const quint32 busSignal = bus->SignalId();
    RunBusOperation(
        tr("Swapping bus..."),
        [&]() -> SdfAction* {
            auto* action = new SdfActionSwapBus(sdf);
            action->SetSrcId(busSignal);
            return action;
        },
        [&](SdfAction* action) {
            if (!action)
                return false;
            auto* swap = static_cast<SdfActionSwapBus*>(action);
            const quint32 swappedId = swap->DstId() != 0 ? swap->DstId() : swap->SrcId();
            cfg.HiddenWaves().Remove(swappedId);
            auto* copy = static_cast<WaveCfg*>(bus->Clone());
            copy->SetParent(nullptr);
            copy->SetSignalId(swappedId);
            copy->SetSwappedBus(!bus->SwappedBus());
            QList<CfgObject*> kids = copy->Children();
            for (CfgObject* child : kids)
                copy->TakeById(child->Id());
            for (auto it = kids.crbegin(); it != kids.crend(); ++it)
                copy->AddChild(*it);
            QVector<CfgObject*> placed{copy};
            Reorder().MoveObjects(false, bus, placed);
            Reorder().RemoveObjects({bus}, true, false);
            cfg.UpdateDisplayList();
            return true;
        },
        12);
}

// ---------------------------------------------------------------------------
// Separators and groups

QString WaveEditor::AskName(const QString& title, const QString& label, bool wide)
{
    return namePrompt ? namePrompt(title, label) : AskNameOnGuiThread(panel, title, label, wide);
}

// The names are asked before the tree is locked: a prompt waits for the GUI
// thread, which a refresh holding the lock may be waiting for.

void WaveEditor::AddSeparator()
{
    if (Cfg().SelectedObjects().isEmpty())
        return;
    const QString name = AskName(tr("Add Separator"), tr("Please enter a separator name:"), true);
    {
        WaveRefreshLocker lock(*panel->refresher);
        SeparatorAdd(&Cfg(), &Reorder(), [&name](const QString&, const QString&) { return name; }).AddSeparator();
    }
    EndEdit(24);
}

void WaveEditor::MakeGroup()
{
    if (Cfg().SelectedObjects().isEmpty())
        return;
    const QString name = AskName(tr("Make Group"), tr("Please enter a group name:"), false);
    {
        WaveRefreshLocker lock(*panel->refresher);
        GroupMake(&Cfg(), &Reorder(), [&name](const QString&, const QString&) { return name; }).MakeGroup();
    }
    EndEdit(25);
}

void WaveEditor::SplitGroup()
{
    {
        WaveRefreshLocker lock(*panel->refresher);
        GroupMake(&Cfg(), &Reorder(), namePrompt).SplitGroup();
    }
    EndEdit(25);
}

// ---------------------------------------------------------------------------
// Names, heights, colours, radix and format

void WaveEditor::Rename()
{
    const QVector<CfgObject*> selected = Cfg().SelectedObjects();
    if (selected.isEmpty())
        return;
    CfgObject* first = selected.first();
    QString value = first->Name();
    bool reset = false;
    int result = 0;
    ZarGuiRequest::Run(
        panel,
        [&] {
            RenameDialog dialog;
            dialog.setWindowTitle(tr("Rename Signal"));
            dialog.SetLabelText(tr("New signal name:"));
            dialog.SetText(value);
            dialog.SetActionText(tr("Reset to Default"));
            dialog.resize(500, dialog.height());
            result = dialog.exec();
            if (dialog.ActionPressed())
                reset = true;
            else if (result == QDialog::Accepted)
                value = dialog.Text();
        },
        ZarGuiRequest::Wait::ProcessEvents);
    if (reset) {
        WaveCfg* wave = AsWave(first);
        if (!wave)
            return;
        SdfIntf& sdf = panel->database->Sdf();
        sdf.Lock(false);
        const SdfSignal* signal = sdf.SignalById(wave->SignalId());
        const QString databaseName = signal ? signal->name : QString();
        sdf.Unlock();
        if (signal)
            RenameSelected(databaseName);
    } else if (result == QDialog::Accepted) {
        RenameSelected(value);
    }
}

void WaveEditor::RenameSelected(const QString& name)
{
    {
        WaveRefreshLocker lock(*panel->refresher);
        const QVector<CfgObject*> selected = Cfg().SelectedObjects();
        if (selected.isEmpty())
            return;
        selected.first()->SetName(name);
        Cfg().UpdateTextWidths();
    }
    EndEdit(14);
}

void WaveEditor::AskWaveHeight()
{
    const QVector<CfgObject*> selected = Cfg().SelectedObjects();
    const QVector<WaveCfg*> waves = Cfg().SelectedWaves();
    const quint32 initial = waves.size() == 1 && !selected.isEmpty() ? selected.first()->Height() : 18;
    quint32 height = initial;
    panel->RequestWaveHeight(&height);
    if (height != initial)
        SetHeight(height);
}

void WaveEditor::GoToSample()
{
    WaveMarkers* markers = panel->Markers();
    const quint64 samples = panel->ViewState().NrOfSamples();
    if (samples == 0 || !markers || !markers->CurrentMarker())
        return;
    quint64 sample = 0;
    if (!panel->RequestGoToSample(samples - 1, qint64(markers->CurrentSample()), &sample))
        return;
    // The dialog refuses numbers past the end; a text that is no number
    // reads as 0, which is a sample.
    markers->MoveCurrentToSample(qMin(sample, samples - 1));
    panel->CenterOnCurrentMarker();
    panel->Refresh(7);
}

void WaveEditor::SetHeight(quint32 height)
{
    EditSelected(false, [height](CfgObject* object) { object->SetHeight(height); }, 15);
}

void WaveEditor::SetColor(qint32 target)
{
    WavesCfg& cfg = Cfg();
    const QVector<CfgObject*> selected = cfg.SelectedObjects();
    if (selected.isEmpty())
        return;
    CfgObject* first = selected.first();
    WaveCfg* firstWave = AsWave(first);
    if (target == UserActionWaveSetColor::Default) {
        const QColor waveColor = cfg.Shared().DefaultWaveColor();
        {
            WaveRefreshLocker lock(*panel->refresher);
            for (CfgObject* object : selected) {
                object->SetNameColor(Qt::black);
                object->SetRedraw(true);
            }
            if (firstWave) {
                for (WaveCfg* wave : cfg.SelectedWaves()) {
                    wave->SetValueColor(Qt::black);
                    wave->SetWaveColor(waveColor);
                }
            }
        }
        EndEdit(16);
        return;
    }
    QColor color;
    if (!cfg.SelectedWaves().isEmpty()) {
        if (target == UserActionWaveSetColor::Name)
            color = first->NameColor();
        else if (firstWave && target == UserActionWaveSetColor::Value)
            color = firstWave->ValueColor();
        else if (firstWave)
            color = firstWave->WaveColor();
    }
    if (!panel->RequestColor(&color))
        return;
    switch (target) {
    case UserActionWaveSetColor::Name:
        SetNameColor(color);
        break;
    case UserActionWaveSetColor::Value:
        if (firstWave)
            SetValueColor(color);
        break;
    case UserActionWaveSetColor::Wave:
        if (firstWave)
            SetWaveColor(color);
        break;
    case UserActionWaveSetColor::All:
        SetNameColor(color);
        if (firstWave) {
            SetValueColor(color);
            SetWaveColor(color);
        }
        break;
    default:
        break;
    }
}

void WaveEditor::EditSelected(bool wavesOnly, const std::function<void(CfgObject*)>& edit, qint32 refreshKind)
{
    {
        WaveRefreshLocker lock(*panel->refresher);
        for (CfgObject* object : Cfg().SelectedObjects()) {
            if (wavesOnly && !IsWave(object))
                continue;
            edit(object);
            object->SetRedraw(true);
        }
    }
    EndEdit(refreshKind);
}

void WaveEditor::SetNameColor(const QColor& color)
{
    EditSelected(false, [&color](CfgObject* object) { object->SetNameColor(color); }, 16);
}

void WaveEditor::SetValueColor(const QColor& color)
{
    EditSelected(true, [&color](CfgObject* object) { static_cast<WaveCfg*>(object)->SetValueColor(color); }, 16);
}

void WaveEditor::SetWaveColor(const QColor& color)
{
    EditSelected(true, [&color](CfgObject* object) { static_cast<WaveCfg*>(object)->SetWaveColor(color); }, 16);
}

void WaveEditor::SetRadix(qint32 radix)
{
    Q_EMIT panel->ShowProgressBusDialog(tr("Setting radix..."), true);
    panel->SetFeatureLock(UiFeatureWaveList, true);
    bool changed = false;
    {
        WaveRefreshLocker lock(*panel->refresher);
        for (WaveCfg* wave : Cfg().SelectedWaves()) {
            wave->SetRadix(radix);
            wave->SetRedraw(true);
            changed = true;
        }
    }
    Cfg().StoreCfgFile(false);
    Cfg().FlushPendingWrite();
    panel->SetFeatureLock(UiFeatureWaveList, false);
    if (changed)
        panel->Refresh(17);
    Q_EMIT panel->ShowProgressBusDialog(QString(), false);
}

void WaveEditor::SetFormat(bool analog)
{
    const QVector<WaveCfg*> waves = Cfg().SelectedWaves();
    if (waves.isEmpty())
        return;
    if (!analog) {
        const qint32 height = Cfg().Shared().DefaultHeight();
        {
            WaveRefreshLocker lock(*panel->refresher);
            for (WaveCfg* wave : waves) {
                wave->SetAnalog(false);
                wave->SetHeight(quint32(height));
                wave->SetRedraw(true);
            }
        }
        EndEdit(18);
        return;
    }
    if (waves.first()->Width() > 64) {
        ZarMsgBox::information(panel, tr("Size Error"), tr("Analog buses are limited to 64 bits."), QMessageBox::Ok);
        return;
    }
    // The dialog edits copies, so no refresh reads a wave while it changes;
    // they are written back under the refresh lock.
    std::vector<std::unique_ptr<WaveCfg>> copies;
    QVector<WaveCfg*> edited;
    for (const WaveCfg* wave : waves) {
        auto copy = std::make_unique<WaveCfg>();
        copy->SetWidth(wave->Width());
        copy->SetRadix(wave->Radix());
        copy->SetHeight(wave->Height());
        copy->SetAnalog(wave->Analog());
        copy->AnalogSettings().CopyFrom(wave->AnalogSettings());
        edited.append(copy.get());
        copies.push_back(std::move(copy));
    }
    qint32 radix = WaveCfg::Hexadecimal;
    ZarGuiRequest::Run(panel, [&] {
        auto* dialog = new AnalogWaveCfg(panel);
        dialog->SetWaves(&edited);
        dialog->exec();
        radix = dialog->SelectedRadix();
        dialog->deleteLater();
    });
    {
        WaveRefreshLocker lock(*panel->refresher);
        for (int i = 0; i < waves.size(); ++i) {
            waves[i]->SetAnalog(edited[i]->Analog());
            waves[i]->AnalogSettings().CopyFrom(edited[i]->AnalogSettings());
            waves[i]->SetHeight(edited[i]->Height());
            waves[i]->SetRedraw(true);
        }
    }
    SetRadix(radix);
    panel->Refresh(18);
}

// ---------------------------------------------------------------------------
// Clipboard of rows, names and values

void WaveEditor::CopyWaves()
{
    Reorder().SetMoveList(Cfg().SelectedObjects(), false);
}

void WaveEditor::CutWaves()
{
    Reorder().SetMoveList(Cfg().SelectedObjects(), true);
}

void WaveEditor::PasteWaves()
{
    {
        WaveRefreshLocker lock(*panel->refresher);
        const QVector<CfgObject*> selected = Cfg().SelectedObjects();
        if (selected.isEmpty())
            return;
        Reorder().MoveTo(selected.first(), false);
        Cfg().UpdatePositions();
    }
    Q_EMIT panel->UserActionEvent(new UserAction(UserActionSource::NameColumn, UserActionType::StoreWavesAndRefresh,
                                                 UserActionThread::Worker));
}

void WaveEditor::DeleteWaves()
{
    {
        WaveRefreshLocker lock(*panel->refresher);
        const QVector<CfgObject*> selected = Cfg().SelectedObjects();
        if (selected.isEmpty())
            return;
        Reorder().RemoveObjects(selected, true, false);
        Cfg().UpdatePositions();
    }
    Q_EMIT panel->UserActionEvent(new UserAction(UserActionSource::NameColumn, UserActionType::StoreWavesAndRefresh,
                                                 UserActionThread::Worker));
}

void WaveEditor::SwapSignals()
{
    const QVector<CfgObject*> selected = Cfg().SelectedObjects();
    if (selected.isEmpty())
        return;
    Q_EMIT panel->ShowProgressBusDialog(tr("Swapping signals..."), true);
    {
        WaveRefreshLocker lock(*panel->refresher);
        Reorder().ReverseSelection(Cfg().SelectedObjects());
    }
    Cfg().StoreCfgFile(false);
    panel->Refresh(12);
    Q_EMIT panel->ShowProgressBusDialog(QString(), false);
}

void WaveEditor::CopyNamesValues(bool copyName, bool copyValue)
{
    WavesCfg& cfg = Cfg();
    const QVector<CfgObject*> selected = cfg.SelectedObjects();
    if (copyValue) {
        // The value column reads the rows in sight only: the rows selected
        // out of sight get theirs now.
        WaveRefreshLocker lock(*panel->refresher);
        panel->ReadValuesAtMarker(cfg.SelectedWaves());
    }
    QString text;
    for (const CfgObject* object : selected) {
        QString line;
        if (copyName)
            line = WaveContextMenu::DisplaySignalName(object->Name(), cfg.ShortSignalNames());
        if (copyValue && IsWave(object)) {
            const QString value = static_cast<const WaveCfg*>(object)->ValueText();
            if (!value.isEmpty()) {
                if (copyName)
                    line += QStringLiteral(", ");
                line += value;
            }
        }
        text += line + QLatin1Char('\n');
    }
    if (!text.isEmpty())
        panel->SetClipboardText(text);
}

// ---------------------------------------------------------------------------
// Small settings

void WaveEditor::SetTimeUnit(const QString& unit)
{
    Cfg().SetViewerUnit(unit);
    Cfg().StoreCfgFile(false);
    panel->Refresh(28);
}

void WaveEditor::ToggleShortNames()
{
    Cfg().SetShortSignalNames(!Cfg().ShortSignalNames());
    EndEdit(9);
}

void WaveEditor::ToggleSnapTransition()
{
    Cfg().SetSnapTransition(!Cfg().SnapTransition());
}
