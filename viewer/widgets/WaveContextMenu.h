// The wave panel's pop-up menu: every editing command for the waves,
// separators and groups selected when it opens. It edits nothing itself:
// each chosen entry becomes one UserAction, emitted for the panel's action
// handler. Built anew on every right click, so it reflects the selection of
// that moment and the shortcut set as it is then.
#pragma once

#include <QMenu>
#include <QVector>

#include <memory>

class CfgObject;
class KeyMap;
class ShortcutSet;
class SyrinthPersistentSettings;
class UserAction;
class WavesCfg;

// What the entries' enable rules look at, from the selected objects.
struct WaveSelectionSummary
{
    int count = 0;
    bool allWaves = false;
    bool allSingleBits = false;
    // The waves among the objects (separators and groups left out), and
    // whether each of them is a single bit: what a bus is made of.
    int waves = 0;
    bool wavesSingleBits = true;
    bool anyBusMember = false;
    bool allBusesOfOneWidth = false;
    bool singleGroup = false;
};
WaveSelectionSummary SummarizeSelection(const QVector<CfgObject*>& selected);

class WaveContextMenu : public QMenu
{
    Q_OBJECT
public:
    // Entry codes: the group in the upper 16 bits, the item in the lower.
    enum Entry : quint32 {
        RadixBinary = 0x10001,
        RadixHex = 0x10002,
        RadixUnsigned = 0x10003,
        RadixTwosComplement = 0x10004,
        RadixSignBit = 0x10005,
        FormatLogic = 0x20001,
        FormatAnalog = 0x20002,
        ColorName = 0x30001,
        ColorValue = 0x30002,
        ColorWave = 0x30003,
        ColorAll = 0x30004,
        ColorDefault = 0x30005,
        Rename = 0x40000,
        Height = 0x50000,
        BusCreate = 0x60001,
        BusSplit = 0x60002,
        BusSwap = 0x60003,
        WaveCopy = 0x70001,
        WaveCut = 0x70002,
        WavePaste = 0x70003,
        WaveDelete = 0x70004,
        WaveSwap = 0x70005,
        CopyName = 0x80001,
        CopyValue = 0x80002,
        CopyNameAndValue = 0x80003,
        SeparatorAdd = 0x90001,
        GroupMake = 0xa0001,
        GroupSplit = 0xa0002,
        FindSignal = 0xb0001,
        FindValue = 0xb0002,
    };

    // settings names the shortcut set shown beside the entries (may be
    // null: the first set); keyMapFile: the user's shortcut file.
    WaveContextMenu(QWidget* parent, WavesCfg* cfg, const SyrinthPersistentSettings* settings,
                    const QString& keyMapFile = QString());
    ~WaveContextMenu() override;

    // The text under which a signal name is shown and copied: with short
    // names, the part after the last "/".
    static QString DisplaySignalName(const QString& name, bool shortNames);
    // The action a chosen entry stands for (the caller owns it); null for
    // an unknown code.
    static UserAction* ActionFor(quint32 entry);

Q_SIGNALS:
    void UserActionEvent(UserAction* action);

public Q_SLOTS:
    void TriggeredSlot(QAction* action);

private:
    void Build(const SyrinthPersistentSettings* settings, const QString& keyMapFile);
    QAction* AddEntry(QMenu* menu, const QString& text, const char* shortcut, quint32 entry, bool enabled);

    WavesCfg* cfg;
    std::unique_ptr<KeyMap> keyMap;
    ShortcutSet* activeSet = nullptr;
};
