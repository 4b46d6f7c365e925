// The Tcl interpreter of the shell and the descriptions of the commands the
// program adds to it. One instance, created on first use in the Tcl thread
// and deleted when that thread stops. Everything here runs in the Tcl thread.
#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <functional>

struct Tcl_Interp;

// Handler of one command: the table's owner, the interpreter, the words.
using TclCommandHandler = int (*)(void* owner, Tcl_Interp* interp, int objc, const char** argv);

// Parallel lists of command names and handlers; entry i of one belongs to
// entry i of the other.
struct TclCommandTable
{
    QList<QString> names;
    QList<TclCommandHandler> handlers;
};

class TclCommandRegistry
{
public:
    // Creates the interpreter (and registers help) on the first call.
    static TclCommandRegistry* Instance();
    // Deletes the instance and its interpreter; the next Instance starts anew.
    static void DeleteInstance();

    Tcl_Interp* Interp() const { return interp; }

    // Records the description and creates the Tcl command, whose calls go to
    // the dispatcher of the table of owner.
    void CreateCommand(const QString& name, void* owner, TclCommandTable* table, const QString& description);
    void DeleteCommand(const QString& name);
    // Deletes the registry's own commands.
    void RemoveAllCommands();

    const QMap<QString, QString>& Descriptions() const { return descriptions; }

    // Appends a text to the interpreter's result, in the local encoding.
    static void AppendResult(Tcl_Interp* interp, const QString& text);
    static void SetResult(Tcl_Interp* interp, const QString& text);

private:
    TclCommandRegistry();
    ~TclCommandRegistry();

    static int Help(void* owner, Tcl_Interp* interp, int argc, const char** argv);

    Tcl_Interp* interp;
    QMap<QString, QString> descriptions;
    TclCommandTable ownTable;
};
