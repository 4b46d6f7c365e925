#include "KeyMap.h"

#include "common/RegularFile.h"
#include "common/ZarSaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>

// Q_INIT_RESOURCE must stand outside any namespace.
static void InitViewerModelResources()
{
    Q_INIT_RESOURCE(ViewerModelResources);
}

namespace {

const QString FieldSeparator = QStringLiteral("\",\"");
const QString KeySeparator = QStringLiteral(", ");

// A line is read in pieces of at most this many bytes; a longer line goes on
// as the next one.
constexpr qint64 MaxLinePiece = 1023;

// The text between the first opening and the last closing mark, empty when
// no closing mark follows the opening one.
QString HeaderName(const QString& line, QChar open, QChar close)
{
    const int first = line.indexOf(open);
    const int last = line.lastIndexOf(close);
    if (first < 0 || last <= first)
        return QString();
    return line.mid(first + 1, last - first - 1);
}

// One entry line, untrimmed: three double-quoted fields separated by ",".
std::unique_ptr<ShortcutEntry> ParseEntry(const QString& line)
{
    const QStringList fields = line.split(FieldSeparator, Qt::SkipEmptyParts);
    if (fields.size() != 3)
        return nullptr;
    auto unquoted = [](QString text) { return text.remove(QLatin1Char('"')); };
    auto entry = std::make_unique<ShortcutEntry>(unquoted(fields[0]), unquoted(fields[1]));
    for (const QString& piece : unquoted(fields[2]).split(KeySeparator)) {
        const QString keys = piece.trimmed();
        if (keys.isEmpty())
            continue;
        const QKeySequence sequence = QKeySequence::fromString(keys, QKeySequence::NativeText);
        // A name Qt does not know binds nothing.
        if (!sequence.isEmpty())
            entry->AddSequence(sequence);
    }
    return entry;
}

}  // namespace

// ---------------------------------------------------------------- ShortcutEntry

ShortcutEntry::ShortcutEntry(const QString& actionId, const QString& description)
    : actionId(actionId), description(description)
{
}

ShortcutEntry::ShortcutEntry(const ShortcutEntry& other)
    : actionId(other.actionId), description(other.description), sequences(other.sequences)
{
}

ShortcutEntry& ShortcutEntry::operator=(const ShortcutEntry& other)
{
    actionId = other.actionId;
    description = other.description;
    sequences = other.sequences;
    conflictText.clear();
    return *this;
}

QString ShortcutEntry::KeysText() const
{
    QStringList texts;
    for (const QKeySequence& sequence : sequences)
        texts << sequence.toString(QKeySequence::PortableText);
    return texts.join(KeySeparator);
}

QString ShortcutEntry::ConflictsWith(const ShortcutEntry& other) const
{
    if (other.actionId == actionId)
        return QString();
    QStringList messages;
    for (const QKeySequence& sequence : other.sequences)
        if (sequences.contains(sequence))
            messages << QStringLiteral("Action \"%1\" contains the same shortcut \"%2\".\n")
                            .arg(other.description, sequence.toString(QKeySequence::PortableText));
    return messages.join(QLatin1Char('\n'));
}

// ---------------------------------------------------------------- ShortcutSet

ShortcutSet::ShortcutSet(const ShortcutSet& other) : name(other.name), builtIn(other.builtIn)
{
    entries.reserve(other.entries.size());
    for (const auto& entry : other.entries)
        entries.push_back(std::make_unique<ShortcutEntry>(*entry));
}

ShortcutEntry* ShortcutSet::EntryAt(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return entries[static_cast<size_t>(index)].get();
}

void ShortcutSet::Append(std::unique_ptr<ShortcutEntry> entry)
{
    if (entry)
        entries.push_back(std::move(entry));
}

bool ShortcutSet::IsBindableKey(int key)
{
    return (key >= 32 && key <= 255) || (key >= Qt::Key_Insert && key <= Qt::Key_PageDown) ||
           (key >= Qt::Key_F1 && key <= Qt::Key_F35);
}

QKeySequence ShortcutSet::KeySequenceFor(int key, Qt::KeyboardModifiers modifiers)
{
    if (!IsBindableKey(key))
        return QKeySequence();
    QString text;
    if (modifiers & Qt::ShiftModifier)
        text += QStringLiteral("Shift+");
    if (modifiers & Qt::ControlModifier)
        text += QStringLiteral("Ctrl+");
    if (modifiers & Qt::AltModifier)
        text += QStringLiteral("Alt+");
    text += QKeySequence(key).toString(QKeySequence::PortableText);
    return QKeySequence::fromString(text, QKeySequence::NativeText);
}

bool ShortcutSet::Matches(const QString& actionId, int key, Qt::KeyboardModifiers modifiers) const
{
    const QKeySequence pressed = KeySequenceFor(key, modifiers);
    if (pressed.isEmpty())
        return false;
    for (const auto& entry : entries)
        if (entry->ActionId() == actionId && entry->Sequences().contains(pressed))
            return true;
    return false;
}

QList<QKeySequence> ShortcutSet::SequencesOf(const QString& actionId) const
{
    QList<QKeySequence> found;
    for (const auto& entry : entries)
        if (entry->ActionId() == actionId)
            found += entry->Sequences();
    return found;
}

void ShortcutSet::CheckEntryConflicts(ShortcutEntry& entry) const
{
    QString text;
    for (const auto& other : entries)
        text += entry.ConflictsWith(*other);
    entry.SetConflictText(text);
}

bool ShortcutSet::CheckConflicts()
{
    bool any = false;
    for (const auto& entry : entries) {
        CheckEntryConflicts(*entry);
        any = any || !entry->ConflictText().isEmpty();
    }
    return any;
}

// ---------------------------------------------------------------- KeyMap

KeyMap::KeyMap(const QString& userFile) : userFile(userFile)
{
    Load();
}

KeyMap::~KeyMap() = default;

QString KeyMap::UserFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(folder);
    return QStringLiteral("%1/KeyMap.cfg").arg(folder);
}

void KeyMap::Load()
{
    Clear();
    LoadDefaults();
    // Only a regular file: a pipe would hold the viewer until a writer came,
    // a device would be read line by line without end.
    QFile file;
    if (!userFile.isEmpty() && ZarOpenRegularFile(file, userFile, QIODevice::Text))
        ParseInto(file, false);
}

void KeyMap::Clear()
{
    sets.clear();
}

void KeyMap::LoadDefaults()
{
    InitViewerModelResources();
    QFile resource(QStringLiteral(":/resources/DefaultShortcuts.txt"));
    if (resource.open(QIODevice::ReadOnly | QIODevice::Text))
        ParseInto(resource, true);
}

int KeyMap::Parse(QIODevice& input)
{
    return ParseInto(input, false);
}

int KeyMap::ParseInto(QIODevice& input, bool fromResource)
{
    std::vector<LoadedSet> found;
    std::unique_ptr<ShortcutSet> open;
    auto endSet = [&] {
        if (open)
            found.push_back(LoadedSet{std::move(open), fromResource});
    };

    bool firstLine = true;
    char buffer[MaxLinePiece + 1];
    for (;;) {
        const qint64 length = input.readLine(buffer, sizeof(buffer));
        if (length < 0)
            break;
        QString line = QString::fromLatin1(buffer, static_cast<int>(length));
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();

        const bool builtInHeader = trimmed.startsWith(QLatin1Char('{'));
        const bool userHeader = trimmed.startsWith(QLatin1Char('['));
        if (firstLine && !builtInHeader && !userHeader)
            return -1;
        firstLine = false;

        if (trimmed.isEmpty()) {
            endSet();
        } else if (builtInHeader || userHeader) {
            // A set whose closing blank line is missing ends here too: the
            // user's sets are never dropped for want of a blank line.
            endSet();
            open = std::make_unique<ShortcutSet>();
            open->SetBuiltIn(builtInHeader);
            open->SetName(builtInHeader ? HeaderName(trimmed, QLatin1Char('{'), QLatin1Char('}'))
                                        : HeaderName(trimmed, QLatin1Char('['), QLatin1Char(']')));
        } else if (open) {
            open->Append(ParseEntry(line));
        }
    }
    if (firstLine)
        return -1;
    endSet();
    for (LoadedSet& loaded : found)
        sets.push_back(std::move(loaded));
    return 0;
}

int KeyMap::Save() const
{
    if (userFile.isEmpty())
        return -1;
    QDir().mkpath(QFileInfo(userFile).absolutePath());
    // Replaced whole or not at all: a failed write keeps the previous sets.
    ZarSaveFile file(userFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return -1;
    QTextStream out(&file);
    // Read back byte by byte as Latin-1, so written the same way.
    out.setCodec("ISO-8859-1");
    bool first = true;
    for (const LoadedSet& loaded : sets) {
        if (loaded.fromResource)
            continue;
        const ShortcutSet& set = *loaded.set;
        if (!first)
            out << '\n';
        first = false;
        out << (set.IsBuiltIn() ? QStringLiteral("{%1}") : QStringLiteral("[%1]")).arg(set.Name()) << '\n';
        for (int i = 0; i < set.Count(); ++i) {
            const ShortcutEntry* entry = set.EntryAt(i);
            out << '"' << entry->ActionId() << FieldSeparator << entry->Description() << FieldSeparator
                << entry->KeysText() << '"' << '\n';
        }
    }
    out.flush();
    if (out.status() != QTextStream::Ok && file.error() == QFileDevice::NoError)
        file.cancelWriting();
    if (!file.Commit())
        return -1;
    return 0;
}

ShortcutSet* KeyMap::SetAt(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return sets[static_cast<size_t>(index)].set.get();
}

ShortcutSet* KeyMap::FindSet(const QString& name) const
{
    for (const LoadedSet& loaded : sets)
        if (loaded.set->Name() == name)
            return loaded.set.get();
    return nullptr;
}

void KeyMap::Append(std::unique_ptr<ShortcutSet> set)
{
    if (set)
        sets.push_back(LoadedSet{std::move(set), false});
}

void KeyMap::RemoveAt(int index)
{
    if (index < 0 || index >= Count())
        return;
    sets.erase(sets.begin() + index);
}

ShortcutSet* KeyMap::ActiveSet(const QString& settingName) const
{
    if (!settingName.isEmpty())
        if (ShortcutSet* named = FindSet(settingName))
            return named;
    return SetAt(0);
}
