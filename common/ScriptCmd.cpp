#include "ScriptCmd.h"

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
                inQuotes = true;
            }
            start = i + 1;
        }
    }
    if (start < n)
        args.append(text.mid(start));
    return res;
}
