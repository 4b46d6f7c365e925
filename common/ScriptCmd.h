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

protected:
    QList<ScriptCmdHandler*> children;
};

Q_DECLARE_METATYPE(ScriptCmd)
Q_DECLARE_METATYPE(ScriptCmdReply)
