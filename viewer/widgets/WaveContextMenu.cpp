#include "WaveContextMenu.h"

#include "viewer/model/CfgObject.h"
#include "viewer/model/KeyMap.h"
#include "viewer/model/SyrinthPersistentSettings.h"
#include "viewer/model/UserAction.h"
#include "viewer/model/WavesCfg.h"

WaveSelectionSummary SummarizeSelection(const QVector<CfgObject*>& selected)
{
    WaveSelectionSummary summary;
    summary.count = selected.size();
    if (selected.isEmpty())
        return summary;
    summary.allWaves = true;
    summary.allSingleBits = true;
    summary.allBusesOfOneWidth = true;
    const auto* first = selected.first()->Type() == CfgObject::Wave ? static_cast<const WaveCfg*>(selected.first())
                                                                      : nullptr;
    for (const CfgObject* object : selected) {
        const bool wave = object->Type() == CfgObject::Wave;
        const quint32 width = wave ? static_cast<const WaveCfg*>(object)->Width() : 0;
        summary.allWaves = summary.allWaves && wave;
        summary.allSingleBits = summary.allSingleBits && wave && width == 1;
        if (wave) {
            ++summary.waves;
            summary.wavesSingleBits = summary.wavesSingleBits && width == 1;
        }
        summary.allBusesOfOneWidth = summary.allBusesOfOneWidth && wave && width >= 2 && first &&
                                     width == first->Width();
        if (wave && object->Parent() && object->Parent()->Type() == CfgObject::Wave)
            summary.anyBusMember = true;
    }
    summary.singleGroup = selected.size() == 1 && selected.first()->Type() == CfgObject::Group;
    return summary;
}

WaveContextMenu::WaveContextMenu(QWidget* parent, WavesCfg* cfg, const SyrinthPersistentSettings* settings,
                                 const QString& keyMapFile)
    : QMenu(parent), cfg(cfg)
{
    Build(settings, keyMapFile);
    connect(this, &QMenu::triggered, this, &WaveContextMenu::TriggeredSlot);
}

WaveContextMenu::~WaveContextMenu() = default;

QString WaveContextMenu::DisplaySignalName(const QString& name, bool shortNames)
{
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    return shortNames && slash >= 0 ? name.mid(slash + 1) : name;
}

QAction* WaveContextMenu::AddEntry(QMenu* menu, const QString& text, const char* shortcut, quint32 entry,
                                   bool enabled)
{
    // Entries belong to the top menu, wherever they show.
    auto* action = new QAction(text, this);
    action->setData(entry);
    action->setEnabled(enabled);
    if (shortcut && activeSet) {
        const QList<QKeySequence> keys = activeSet->SequencesOf(QLatin1String(shortcut));
        if (!keys.isEmpty()) {
            action->setShortcuts(keys);
            action->setShortcutVisibleInContextMenu(true);
        }
    }
    menu->addAction(action);
    return action;
}

void WaveContextMenu::Build(const SyrinthPersistentSettings* settings, const QString& keyMapFile)
{
    clear();
    keyMap = std::make_unique<KeyMap>(keyMapFile.isEmpty() ? KeyMap::UserFilePath() : keyMapFile);
    activeSet = keyMap->ActiveSet(settings ? settings->ShortcutSetName() : QString());

    const WaveSelectionSummary s = SummarizeSelection(cfg ? cfg->SelectedObjects() : QVector<CfgObject*>());
    if (s.count == 0)
        return;

    auto* radix = new QMenu(tr("Radix"), this);
    AddEntry(radix, tr("Binary"), "SC_RADIX_BIN", RadixBinary, s.allWaves);
    AddEntry(radix, tr("Hex"), "SC_RADIX_HEX", RadixHex, s.allWaves);
    AddEntry(radix, tr("Unsigned"), "SC_RADIX_UNSIGNED", RadixUnsigned, s.allWaves);
    AddEntry(radix, tr("Signed (two's complement)"), "SC_RADIX_TWOS_COMPLEMENT", RadixTwosComplement, s.allWaves);
    AddEntry(radix, tr("Signed (sign bit)"), "SC_RADIX_SIGN_BIT", RadixSignBit, s.allWaves);
    addMenu(radix);

    auto* format = new QMenu(tr("Format"), this);
    AddEntry(format, tr("Literal / Logic"), nullptr, FormatLogic, s.allWaves);
    AddEntry(format, tr("Analog"), nullptr, FormatAnalog, s.allWaves && s.allBusesOfOneWidth);
    addMenu(format);

    auto* colors = new QMenu(tr("Colors"), this);
    AddEntry(colors, tr("All"), "SC_COLOR_ALL", ColorAll, true);
    colors->addSeparator();
    AddEntry(colors, tr("Name"), "SC_COLOR_NAME", ColorName, true);
    AddEntry(colors, tr("Value"), "SC_COLOR_VALUE", ColorValue, s.allWaves);
    AddEntry(colors, tr("Wave"), "SC_COLOR_WAVE", ColorWave, s.allWaves);
    colors->addSeparator();
    AddEntry(colors, tr("Default"), "SC_COLOR_DEFAULT", ColorDefault, true);
    addMenu(colors);
    addSeparator();

    AddEntry(this, tr("Rename"), "SC_WAVE_RENAME", Rename, true);
    addSeparator();

    auto* bus = new QMenu(tr("Bus"), this);
    // Separators and groups among the selection are passed over.
    AddEntry(bus, tr("Create Bus"), "SC_BUS_CREATE", BusCreate, s.waves > 1 && s.wavesSingleBits);
    const bool oneBus = s.count == 1 && s.allWaves && s.allBusesOfOneWidth;
    AddEntry(bus, tr("Split Bus"), "SC_BUS_SPLIT", BusSplit, oneBus);
    AddEntry(bus, tr("Swap Bus"), "SC_BUS_SWAP", BusSwap, oneBus);
    addMenu(bus);
    AddEntry(this, tr("Swap Signals"), "SC_WAVE_SWAP", WaveSwap, s.count >= 2 && s.allWaves && !s.anyBusMember);
    addSeparator();

    AddEntry(this, tr("Set Height"), "SC_WAVE_HEIGHT", Height, true);
    addSeparator();

    AddEntry(this, tr("Copy"), "SC_WAVE_COPY", WaveCopy, true);
    AddEntry(this, tr("Cut"), "SC_WAVE_CUT", WaveCut, true);
    AddEntry(this, tr("Paste"), "SC_WAVE_PASTE", WavePaste, true);
    AddEntry(this, tr("Delete"), "SC_WAVE_DELETE", WaveDelete, true);
    addSeparator();

    auto* names = new QMenu(tr("Name && Value"), this);
    AddEntry(names, tr("Copy Name"), "SC_COPY_NAME", CopyName, true);
    AddEntry(names, tr("Copy Value"), "SC_COPY_VALUE", CopyValue, true);
    AddEntry(names, tr("Copy Name && Value"), "SC_COPY_NAME_AND_VALUE", CopyNameAndValue, true);
    addMenu(names);
    addSeparator();

    AddEntry(this, tr("Add Separator"), "SC_SEPRATOR_ADD", SeparatorAdd, true);
    auto* group = new QMenu(tr("Group"), this);
    AddEntry(group, tr("Make Group"), "SC_GROUP_CREATE", GroupMake, true);
    AddEntry(group, tr("Split Group"), "SC_GROUP_SPLIT", GroupSplit, s.singleGroup);
    addMenu(group);
    addSeparator();

    auto* find = new QMenu(tr("Find"), this);
    AddEntry(find, tr("Find Signal"), "SC_FIND_SIGNAL", FindSignal, true);
    AddEntry(find, tr("Find Signal Value"), "SC_FIND_VALUE", FindValue, true);
    addMenu(find);
}

UserAction* WaveContextMenu::ActionFor(quint32 entry)
{
    const qint32 source = UserActionSource::WaveArea;
    const quint32 item = entry & 0xFFFF;
    switch (entry >> 16) {
    case 0x1: {
        auto* action = new UserActionWaveSetRadix(source, UserActionType::SetRadix);
        action->radix = quint8(item);
        return action;
    }
    case 0x2: {
        auto* action = new UserActionWaveSetFormat(source, UserActionType::SetFormat, UserActionThread::Gui);
        action->format = item == 2 ? 1 : 0;
        return action;
    }
    case 0x3: {
        auto* action = new UserActionWaveSetColor(source, UserActionType::SetWaveColor);
        action->target = qint32(entry);
        return action;
    }
    case 0x4:
        return new UserAction(source, UserActionType::RenameWave, UserActionThread::Worker);
    case 0x5:
        return new UserAction(source, UserActionType::SetWaveHeight, UserActionThread::Worker);
    case 0x6: {
        auto* action = new UserActionWaveBus(source, UserActionType::WaveBus);
        action->create = item == 1;
        action->split = item == 2;
        action->swap = item == 3;
        return action;
    }
    case 0x7: {
        auto* action = new UserActionWaveReorder(source, UserActionType::ReorderWaves, UserActionThread::Gui);
        action->copy = item == 1;
        action->cut = item == 2;
        action->paste = item == 3;
        action->remove = item == 4;
        action->swap = item == 5;
        return action;
    }
    case 0x8: {
        auto* action = new UserActionCopyNameValue(source, UserActionType::CopyNameValue, UserActionThread::Gui);
        action->name = item == 1 || item == 3;
        action->value = item == 2 || item == 3;
        return action;
    }
    case 0x9:
        return new UserAction(source, UserActionType::AddSeparator, UserActionThread::Gui);
    case 0xa: {
        auto* action = new UserActionWaveGroup(source, UserActionType::WaveGroup, UserActionThread::Gui);
        action->make = item == 1;
        action->split = item == 2;
        return action;
    }
    case 0xb: {
        auto* action = new UserActionFind(source, UserActionType::Find, UserActionThread::Gui);
        action->forward = true;
        action->openFindSignal = item == 1;
        action->openFindValue = item == 2;
        return action;
    }
    default:
        return nullptr;
    }
}

void WaveContextMenu::TriggeredSlot(QAction* action)
{
    if (UserAction* userAction = ActionFor(action->data().toUInt()))
        Q_EMIT UserActionEvent(userAction);
}
