#include "ScriptCmd.h"

#include "common/AppKeys.h"
#include "common/AppState.h"

ScriptCmd::ScriptCmd(const QString& verb, const QString& pathText, const QString& args)
    : cmdVerb(verb), path(pathText.split(QLatin1Char('.'))), cmdArgs(args)
{
}

QString ScriptCmd::CurrentContext() const
{
    if (cursor < 0 || cursor >= path.size())
        return QString();
    return path.at(cursor);
}

qint32 ScriptCmd::Advance(qint32 n)
{
    if (cursor + n >= path.size())
        return -1;
    cursor += n;
    return 0;
}

qint32 ScriptCmd::Back(qint32 n)
{
    if (cursor < n)
        return -1;
    cursor -= n;
    return 0;
}

QString ScriptCmd::RemainingPath() const
{
    if (cursor < 0 || cursor >= path.size())
        return QString();
    return path.mid(cursor).join(QLatin1Char('.'));
}

QString ScriptCmd::FullPath() const
{
    return path.join(QLatin1Char('.'));
}

void ScriptCmd::SetPath(const QString& pathText)
{
    path = pathText.split(QLatin1Char('.'));
}

void ScriptCmd::RegisterMetaTypes()
{
    static const bool done = [] {
        qRegisterMetaType<ScriptCmd>("ScriptCmd");
        qRegisterMetaType<ScriptCmdReply>("ScriptCmdReply");
        return true;
    }();
    Q_UNUSED(done);
}

// ---------------------------------------------------------------------------

ScriptCmdHandler::~ScriptCmdHandler() = default;

void ScriptCmdHandler::AddContext(ScriptCmdHandler* child)
{
    if (child)
        children.append(child);
}

bool ScriptCmdHandler::RemoveContext(ScriptCmdHandler* child)
{
    return children.removeOne(child);
}

void ScriptCmdHandler::Handle(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    for (ScriptCmdHandler* child : children) {
        child->Handle(cmd, reply);
        if (cmd.handled())
            break;
    }
}

void ScriptCmdHandler::NotSupported(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    reply.setCode(-1);
    reply.setMessage(QStringLiteral("Command '") + cmd.verb() + QStringLiteral("' is not supported for context '") +
                     cmd.FullPath() + QStringLiteral("'."));
    cmd.setHandled(true);
}

ZarRes ScriptCmdHandler::SplitArguments(const QString& text, QStringList& args)
{
    ZarRes res;
    if (text.count(QLatin1Char('"')) % 2 != 0) {
        res.AddEntry(0x80029801u, QStringLiteral("Invalid number of quotes.\nThe quotes should go by pair."),
                     ZarRes::SevError);
        return res;
    }
    const int n = text.size();
    int start = 0;
    bool inQuotes = false;
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(' ')) {
            if (!inQuotes) {
                if (i > start)
                    args.append(text.mid(start, i - start));
                start = i + 1;
            }
        } else if (c == QLatin1Char('"')) {
            if (inQuotes) {
                args.append(text.mid(start, i - start));
                inQuotes = false;
            } else {
                // Characters glued in front of an opening quote are an
                // argument of their own rather than lost.
                if (i > start)
                    args.append(text.mid(start, i - start));
                inQuotes = true;
            }
            start = i + 1;
        }
    }
    if (start < n)
        args.append(text.mid(start));
    return res;
}

namespace {

// Whether text[from, to) is a word the callers wrapped: a quote at each
// end, and a blank inside (the only reason they wrap one). Quotes inside
// such a word pair up (a name holding "x" in quotes), which tells its end
// from a quote within it.
bool IsWrappedWord(const QString& text, int from, int to)
{
    if (to - from < 3 || text.at(from) != QLatin1Char('"') || text.at(to - 1) != QLatin1Char('"'))
        return false;
    const QStringRef inner = text.midRef(from + 1, to - from - 2);
    return inner.contains(QLatin1Char(' ')) && inner.count(QLatin1Char('"')) % 2 == 0;
}

}  // namespace

QStringList ScriptCmdHandler::SplitWords(const QString& text)
{
    QStringList words;
    const int n = text.size();
    int start = 0;
    while (start <= n) {
        int end = -1;
        if (start < n && text.at(start) == QLatin1Char('"')) {
            // The closing quote of a wrapped word is the first one that
            // ends the word (a blank or the end of the text after it).
            for (int i = start + 1; i < n; ++i) {
                if (text.at(i) == QLatin1Char('"') && (i + 1 == n || text.at(i + 1) == QLatin1Char(' ')) &&
                    IsWrappedWord(text, start, i + 1)) {
                    end = i + 1;
                    break;
                }
            }
        }
        if (end < 0) {
            end = text.indexOf(QLatin1Char(' '), start);
            if (end < 0)
                end = n;
            words.append(text.mid(start, end - start));
        } else {
            words.append(text.mid(start + 1, end - start - 2));
        }
        start = end + 1;
    }
    return words;
}

QString ScriptCmdHandler::WholeArgument(const QString& text)
{
    return IsWrappedWord(text, 0, text.size()) ? text.mid(1, text.size() - 2) : text;
}

bool ScriptCmdHandler::RequireProject(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    if (!AppState::Instance()->value(AppKey::ProjectName).toString().isEmpty())
        return true;
    reply.setError(-1, QStringLiteral("No project defined.\n"
                                      "Please create a project with command:\n"
                                      "   execute project.new <project_type> <project_name> <destination_folder>\n"
                                      "or load a project with command:\n"
                                      "   execute project.open <project_file>\n"));
    cmd.setHandled(true);
    return false;
}

// ---------------------------------------------------------------------------

ScriptCmdTable& ScriptCmdTable::Add(const QString& name, Action get, Action set, Action execute)
{
    entries.append(Entry{name, std::move(get), std::move(set), std::move(execute), otherVerbs});
    return *this;
}

ScriptCmdTable& ScriptCmdTable::Property(const QString& name, Action get, Action set)
{
    return Add(name, std::move(get), std::move(set), Action());
}

ScriptCmdTable& ScriptCmdTable::WriteOnly(const QString& name, Action set)
{
    return Add(name, Action(), std::move(set), Action());
}

ScriptCmdTable& ScriptCmdTable::Command(const QString& name, Action execute)
{
    return Add(name, Action(), Action(), std::move(execute));
}

ScriptCmdTable& ScriptCmdTable::OtherVerbsOfLast(OtherVerbs rule)
{
    if (!entries.isEmpty())
        entries.last().otherVerbs = rule;
    return *this;
}

const ScriptCmdTable::Entry* ScriptCmdTable::Find(const QString& name) const
{
    for (const Entry& entry : entries) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

bool ScriptCmdTable::Contains(const QString& name) const
{
    return Find(name) != nullptr;
}

QStringList ScriptCmdTable::Names() const
{
    QStringList names;
    for (const Entry& entry : entries)
        names.append(entry.name);
    return names;
}

bool ScriptCmdTable::Dispatch(const QString& name, ScriptCmd& cmd, ScriptCmdReply& reply) const
{
    const Entry* entry = Find(name);
    if (!entry)
        return false;
    const QString verb = cmd.verb();
    const Action* action = nullptr;
    if (verb == QLatin1String("get_property"))
        action = &entry->get;
    else if (verb == QLatin1String("set_property"))
        action = &entry->set;
    else if (verb == QLatin1String("execute"))
        action = &entry->execute;
    if (action && *action) {
        (*action)(cmd, reply);
    } else if (entry->otherVerbs == OtherVerbs::NotSupported) {
        ScriptCmdHandler::NotSupported(cmd, reply);
    } else {
        return false;
    }
    cmd.setHandled(true);
    return true;
}

// ---------------------------------------------------------------------------

ScriptCmdContext::ScriptCmdContext(const QString& name, ScriptCmdTable::OtherVerbs otherVerbs)
    : table(otherVerbs), name(name)
{
}

ScriptCmdContext::~ScriptCmdContext() = default;

bool ScriptCmdContext::Ready(ScriptCmd&, ScriptCmdReply&)
{
    return true;
}

void ScriptCmdContext::HandleBelow(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    ScriptCmdHandler::Handle(cmd, reply);
}

void ScriptCmdContext::Handle(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    if (cmd.CurrentContext() != name)
        return;
    if (!Ready(cmd, reply)) {
        cmd.setHandled(true);
        return;
    }
    // On the last segment the cursor stays on the name (a table entry named
    // like the context may take the command then), and there is nothing to
    // step back from.
    const bool advanced = cmd.Advance(1) == 0;
    if (!table.Dispatch(cmd.CurrentContext(), cmd, reply))
        HandleBelow(cmd, reply);
    if (!cmd.handled() && advanced)
        cmd.Back(1);
}
