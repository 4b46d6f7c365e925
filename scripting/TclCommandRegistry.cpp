#include "TclCommandRegistry.h"

#include <tcl.h>

namespace {

TclCommandRegistry* registryInstance = nullptr;

struct DispatchData
{
    void* owner;
    TclCommandTable* table;
};

// The Tcl command procedure of every registered command: finds the entry
// whose name equals the first word and calls its handler.
int Dispatch(ClientData clientData, Tcl_Interp* interp, int argc, const char** argv)
{
    auto* data = static_cast<DispatchData*>(clientData);
    const QString name = argc > 0 ? QString::fromUtf8(argv[0]) : QString();
    const int index = data->table->names.indexOf(name);
    if (index < 0) {
        TclCommandRegistry::SetResult(interp, QStringLiteral("invalid command name \"%1\"").arg(name));
        return TCL_ERROR;
    }
    return data->table->handlers.at(index)(data->owner, interp, argc, argv);
}

void FreeDispatchData(ClientData clientData)
{
    delete static_cast<DispatchData*>(clientData);
}

}  // namespace

TclCommandRegistry* TclCommandRegistry::Instance()
{
    if (!registryInstance) {
        registryInstance = new TclCommandRegistry;
        registryInstance->ownTable.names.append(QStringLiteral("help"));
        registryInstance->ownTable.handlers.append(&TclCommandRegistry::Help);
        registryInstance->CreateCommand(QStringLiteral("help"), registryInstance, &registryInstance->ownTable,
                                        QStringLiteral("displays this help message"));
    }
    return registryInstance;
}

void TclCommandRegistry::DeleteInstance()
{
    delete registryInstance;
    registryInstance = nullptr;
}

TclCommandRegistry::TclCommandRegistry()
{
    interp = Tcl_CreateInterp();
    // A failing library set-up leaves the interpreter usable for the
    // program's own commands.
    Tcl_Init(interp);
}

TclCommandRegistry::~TclCommandRegistry()
{
    RemoveAllCommands();
    Tcl_DeleteInterp(interp);
}

void TclCommandRegistry::CreateCommand(const QString& name, void* owner, TclCommandTable* table,
                                       const QString& description)
{
    descriptions.insert(name, description);
    Tcl_CreateCommand(interp, name.toUtf8().constData(), Dispatch, new DispatchData{owner, table},
                      FreeDispatchData);
}

void TclCommandRegistry::DeleteCommand(const QString& name)
{
    descriptions.remove(name);
    Tcl_DeleteCommand(interp, name.toUtf8().constData());
}

void TclCommandRegistry::RemoveAllCommands()
{
    for (const QString& name : ownTable.names)
        DeleteCommand(name);
    ownTable.names.clear();
    ownTable.handlers.clear();
}

void TclCommandRegistry::AppendResult(Tcl_Interp* interp, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    Tcl_AppendResult(interp, bytes.constData(), static_cast<char*>(nullptr));
}

void TclCommandRegistry::SetResult(Tcl_Interp* interp, const QString& text)
{
    Tcl_ResetResult(interp);
    AppendResult(interp, text);
}

int TclCommandRegistry::Help(void* owner, Tcl_Interp* interp, int argc, const char** argv)
{
    Q_UNUSED(argv);
    auto* self = static_cast<TclCommandRegistry*>(owner);
    Tcl_ResetResult(interp);
    if (argc != 1) {
        AppendResult(interp, QStringLiteral("Usage: help\n"));
        return TCL_ERROR;
    }
    int width = 0;
    for (auto it = self->descriptions.cbegin(); it != self->descriptions.cend(); ++it)
        width = qMax(width, it.key().size());
    QString text = QStringLiteral("Commands :\n==========\n");
    for (auto it = self->descriptions.cbegin(); it != self->descriptions.cend(); ++it)
        text += QStringLiteral("%1:%2%3\n").arg(it.key(), QString(width - it.key().size() + 1, QLatin1Char(' ')),
                                                it.value());
    AppendResult(interp, text);
    return TCL_OK;
}
