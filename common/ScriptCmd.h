// One scripted request (a verb, a dotted context path and an argument text),
// its reply, and the base of the command contexts that answer it on the GUI
// thread.
#pragma once

#include "common/ZarRes.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// Base of the objects that travel with a command as a side channel for data.
class ScriptCmdExtension : public QObject
{
    Q_OBJECT
public:
    explicit ScriptCmdExtension(QObject* parent = nullptr) : QObject(parent) {}
};

class ScriptCmd
{
public:
    ScriptCmd() = default;
    // The path text is split at every "." with empty segments kept.
    ScriptCmd(const QString& verb, const QString& path, const QString& args);

    QString verb() const { return cmdVerb; }
    QString args() const { return cmdArgs; }
    bool handled() const { return isHandled; }
    void setHandled(bool handled) { isHandled = handled; }
    ScriptCmdExtension* extension() const { return ext; }
    void setExtension(ScriptCmdExtension* extension) { ext = extension; }

    // The segment at the cursor; empty when the cursor is past the last one.
    QString CurrentContext() const;
    // 0, or -1 (cursor unchanged) when cursor + n is not below the count.
    qint32 Advance(qint32 n);
    // 0, or -1 (cursor unchanged) when the cursor is below n.
    qint32 Back(qint32 n);
    QString RemainingPath() const;
    QString FullPath() const;
    // Replaces the segments; the cursor stays where it is.
    void SetPath(const QString& path);
    qint32 Cursor() const { return cursor; }
    QStringList Path() const { return path; }

    // Registers "ScriptCmd" and "ScriptCmdReply" for queued signals.
    static void RegisterMetaTypes();

private:
    QString cmdVerb;
    QStringList path;
    qint32 cursor = 0;
    QString cmdArgs;
    bool isHandled = false;
    ScriptCmdExtension* ext = nullptr;  // not owned
};

class ScriptCmdReply
{
public:
    QString result() const { return replyResult; }
    void setResult(const QString& text) { replyResult = text; }
    qint32 code() const { return replyCode; }
    void setCode(qint32 code) { replyCode = code; }
    QString message() const { return replyMessage; }
    void setMessage(const QString& text) { replyMessage = text; }
    // Code and message of a failure at once.
    void setError(qint32 code, const QString& text)
    {
        replyCode = code;
        replyMessage = text;
    }

private:
    QString replyResult;
    qint32 replyCode = 0;
    QString replyMessage;
};

// A command context. Children are offered a command in the order they were
// added; they belong to the objects that created them.
class ScriptCmdHandler
{
public:
    ScriptCmdHandler() = default;
    virtual ~ScriptCmdHandler();

    // Appends a child context; a null context is not added.
    void AddContext(ScriptCmdHandler* child);
    bool RemoveContext(ScriptCmdHandler* child);
    const QList<ScriptCmdHandler*>& Contexts() const { return children; }

    // Offers the command to each child in order until one handles it.
    virtual void Handle(ScriptCmd& cmd, ScriptCmdReply& reply);

    // The answer of a context that knows the name but not the verb.
    static void NotSupported(ScriptCmd& cmd, ScriptCmdReply& reply);
    // Splits an argument text at blanks, keeping double-quoted parts whole;
    // an odd number of quotes fails with 0x80029801 and adds nothing.
    static ZarRes SplitArguments(const QString& text, QStringList& args);
    // The words of an argument text as the Tcl shell and the Python API
    // joined them: single blanks between words (two blanks make an empty
    // word), a word holding a blank in double quotes, which are dropped.
    // Any other quote is part of its word.
    static QStringList SplitWords(const QString& text);
    // An argument text that is one value (a path): without the double
    // quotes the shell put around it for its blanks.
    static QString WholeArgument(const QString& text);
    // True while a project is loaded (the run-time value "Project/Name" is
    // not empty); otherwise answers "No project defined." with code -1,
    // marks the command handled and returns false.
    static bool RequireProject(ScriptCmd& cmd, ScriptCmdReply& reply);

protected:
    QList<ScriptCmdHandler*> children;
};

// The names a context answers itself (its properties and commands), with
// what each verb does to them. Contexts fill one table instead of testing
// name and verb in a chain. A verb that a name has no action for is answered
// "not supported", or left for the contexts after this one to take (it then
// ends as an unknown context at the root), as the table or the entry says.
class ScriptCmdTable
{
public:
    using Action = std::function<void(ScriptCmd& cmd, ScriptCmdReply& reply)>;
    enum class OtherVerbs { NotSupported, LeaveUnhandled };

    explicit ScriptCmdTable(OtherVerbs otherVerbs = OtherVerbs::NotSupported) : otherVerbs(otherVerbs) {}

    // A property read by get_property and, when set is given, written by
    // set_property.
    ScriptCmdTable& Property(const QString& name, Action get, Action set = Action());
    // A property that can only be written.
    ScriptCmdTable& WriteOnly(const QString& name, Action set);
    // A command run by execute.
    ScriptCmdTable& Command(const QString& name, Action execute);
    // How the name added last answers verbs it has no action for.
    ScriptCmdTable& OtherVerbsOfLast(OtherVerbs rule);

    bool Contains(const QString& name) const;
    // The names in the order they were added.
    QStringList Names() const;

    // Runs the name's action for the command's verb and marks the command
    // handled (answering "not supported" when the name has no action for
    // the verb). Returns false, leaving command and reply untouched, when
    // the name is not in the table or the verb is left to other contexts.
    bool Dispatch(const QString& name, ScriptCmd& cmd, ScriptCmdReply& reply) const;

private:
    struct Entry
    {
        QString name;
        Action get;
        Action set;
        Action execute;
        OtherVerbs otherVerbs;
    };
    const Entry* Find(const QString& name) const;
    ScriptCmdTable& Add(const QString& name, Action get, Action set, Action execute);

    QVector<Entry> entries;
    OtherVerbs otherVerbs;
};

// A named context of the tree. It takes a command whose current segment is
// its name, steps onto the next segment and answers it from its table;
// otherwise it offers the command below it (its children by default) and,
// when nobody took it, steps back so that its parent finds the cursor where
// it was. A path that ends with the context's name leaves the cursor on the
// name, so the table is asked for a property named like the context.
class ScriptCmdContext : public ScriptCmdHandler
{
public:
    explicit ScriptCmdContext(const QString& name,
                              ScriptCmdTable::OtherVerbs otherVerbs = ScriptCmdTable::OtherVerbs::LeaveUnhandled);
    ~ScriptCmdContext() override;

    QString Name() const { return name; }
    const ScriptCmdTable& Table() const { return table; }
    void Handle(ScriptCmd& cmd, ScriptCmdReply& reply) override;

protected:
    // Checked when a command reaches this context. A context that cannot
    // take commands now answers the command, marks it handled and returns
    // false (RequireProject does).
    virtual bool Ready(ScriptCmd& cmd, ScriptCmdReply& reply);
    // Where a command that the table did not take goes: the children.
    virtual void HandleBelow(ScriptCmd& cmd, ScriptCmdReply& reply);

    ScriptCmdTable table;

private:
    QString name;
};

Q_DECLARE_METATYPE(ScriptCmd)
Q_DECLARE_METATYPE(ScriptCmdReply)
