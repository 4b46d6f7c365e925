// The viewer's keyboard shortcuts: named sets of bindings from action ids
// (SC_ZOOM_IN, SC_WAVE_DELETE, ...) to key combinations.
//
// A KeyMap holds the built-in sets, read from the resource
// ":/resources/DefaultShortcuts.txt", followed by the sets the user made,
// kept in the per-user file KeyMap.cfg. Every consumer (the wave panel, its
// context menu, the shortcut editor) builds its own key map; the two files
// and the setting "Keymap/Shortcuts", which names the active set, are the
// only link between them.
//
// File format, shared by the resource and the user file (8-bit text, each
// byte one Latin-1 character):
//
//   {Default}                           a built-in set (braces)
//   "SC_ZOOM_IN","Zoom in","I, Z, +"    entries: id, description, keys
//                                       (blank line ends the set)
//   [Mine]                              a user set (square brackets)
//   ...
//
// The keys field lists independent key combinations separated by ", "; an
// entry never forms a multi-key chord.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

class QIODevice;

class ShortcutEntry
{
public:
    ShortcutEntry() = default;
    ShortcutEntry(const QString& actionId, const QString& description);
    // Copies id, description and keys; the conflict text stays empty.
    ShortcutEntry(const ShortcutEntry& other);
    ShortcutEntry& operator=(const ShortcutEntry& other);

    QString ActionId() const { return actionId; }
    QString Description() const { return description; }

    const QList<QKeySequence>& Sequences() const { return sequences; }
    void SetSequences(const QList<QKeySequence>& newSequences) { sequences = newSequences; }
    void ClearSequences() { sequences.clear(); }
    void AddSequence(const QKeySequence& sequence) { sequences.append(sequence); }
    // The sequences in portable text, joined by ", ".
    QString KeysText() const;

    // Filled by the conflict check; never stored in a file.
    QString ConflictText() const { return conflictText; }
    void SetConflictText(const QString& text) { conflictText = text; }
    // The messages that this entry's keys raise against other: none when
    // both carry the same action id.
    QString ConflictsWith(const ShortcutEntry& other) const;

private:
    QString actionId;
    QString description;
    QList<QKeySequence> sequences;
    QString conflictText;
};

class ShortcutSet
{
public:
    ShortcutSet() = default;
    // Copies the name, the built-in flag and every entry (a clone).
    ShortcutSet(const ShortcutSet& other);
    ShortcutSet& operator=(const ShortcutSet&) = delete;

    QString Name() const { return name; }
    void SetName(const QString& newName) { name = newName; }
    // A built-in set cannot be edited, renamed or removed in the editor.
    bool IsBuiltIn() const { return builtIn; }
    void SetBuiltIn(bool value) { builtIn = value; }

    int Count() const { return static_cast<int>(entries.size()); }
    ShortcutEntry* EntryAt(int index) const;
    void Append(std::unique_ptr<ShortcutEntry> entry);

    // Whether a key press (a Qt key code and the held modifiers) is bound to
    // the action in any entry carrying that id. Only printable Latin-1 keys,
    // Insert to PageDown and F1 to F35 can match; Escape, Tab, Return or a
    // modifier alone never do.
    bool Matches(const QString& actionId, int key, Qt::KeyboardModifiers modifiers) const;
    // The key sequences of every entry with that id, in entry order.
    QList<QKeySequence> SequencesOf(const QString& actionId) const;

    // Fills each entry's conflict text; true when any entry has one.
    bool CheckConflicts();
    void CheckEntryConflicts(ShortcutEntry& entry) const;

    // The sequence that a key press stands for: Shift, Ctrl and Alt (Meta and
    // keypad ignored) before the key; empty for a key that never matches.
    static QKeySequence KeySequenceFor(int key, Qt::KeyboardModifiers modifiers);
    // The keys that a combination may end with: printable Latin-1, Insert to
    // PageDown, F1 to F35.
    static bool IsBindableKey(int key);

private:
    std::vector<std::unique_ptr<ShortcutEntry>> entries;
    QString name;
    bool builtIn = false;
};

class KeyMap
{
public:
    // Loads the built-in sets and the user file (by default the running
    // program's own, UserFilePath).
    explicit KeyMap(const QString& userFile = UserFilePath());
    ~KeyMap();
    KeyMap(const KeyMap&) = delete;
    KeyMap& operator=(const KeyMap&) = delete;

    // Starts from an empty list: the built-in sets, then those of the user
    // file when it exists and opens. Nothing is reported.
    void Load();
    void Clear();
    void LoadDefaults();
    // Appends the sets read from a text device: 0, or -1 (and nothing
    // appended) when the input does not begin with a header line.
    int Parse(QIODevice& input);
    // Writes every set that was not loaded from the resource to the user
    // file, replacing it whole: 0, or -1 when it cannot be written. With
    // only built-in sets left the file is empty.
    int Save() const;

    int Count() const { return static_cast<int>(sets.size()); }
    // Null when the index is out of range.
    ShortcutSet* SetAt(int index) const;
    // The first set of that name (case-sensitive), or null.
    ShortcutSet* FindSet(const QString& name) const;
    void Append(std::unique_ptr<ShortcutSet> set);
    // Does nothing for an index out of range.
    void RemoveAt(int index);

    // The set the viewer uses: the one named by the setting when it exists,
    // else the first (the built-in "Default"); null when there is none.
    ShortcutSet* ActiveSet(const QString& settingName) const;

    QString UserFile() const { return userFile; }
    // "<writable application data folder>/KeyMap.cfg"; the folder is made
    // when missing.
    static QString UserFilePath();

private:
    struct LoadedSet
    {
        std::unique_ptr<ShortcutSet> set;
        bool fromResource = false;
    };

    int ParseInto(QIODevice& input, bool fromResource);

    QString userFile;
    std::vector<LoadedSet> sets;
};
