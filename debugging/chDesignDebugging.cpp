#include "chDesignDebugging.h"

#include "DesignDebugging.h"
#include "DesignDebuggingSingleCaptureUnit.h"
#include "MultiCaptureWidget.h"

void chDesignDebugging::Handle(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    if (cmd.CurrentContext() != QLatin1String("design_debugging"))
        return;
    if (!RequireProject(cmd, reply))
        return;
    const bool advanced = cmd.Advance(1) == 0;
    const QString name = cmd.CurrentContext();
    if (advanced && name == QLatin1String("select")) {
        page->EmitRequestSelect();
        reply.setResult(QStringLiteral("Selected design debugging."));
        cmd.setHandled(true);
        return;
    }
    if (advanced && name == QLatin1String("capture_unit"))
        HandleCaptureUnit(cmd, reply);
    if (!cmd.handled()) {
        if (DesignDebuggingSingleCaptureUnit* unitPage = page->CurrentPage()) {
            if (ScriptCmdHandler* context = unitPage->ScriptContext())
                context->Handle(cmd, reply);
        } else if (advanced && name == QLatin1String("capture_unit")) {
            MultiCaptureStatus(cmd, reply);
        }
    }
    if (!cmd.handled())
        ScriptCmdHandler::Handle(cmd, reply);
    // A capture unit's command while the multi-capture tab is current has
    // no unit to act on: say so, rather than that the path is unknown.
    if (!cmd.handled() && advanced && name == QLatin1String("capture_unit") && !page->CurrentPage()) {
        reply.setError(-1, QStringLiteral("No capture unit is selected.\nSelect one with command:\n"
                                          "   execute design_debugging.capture_unit.select <capture_unit_name>"));
        cmd.setHandled(true);
    }
    if (!cmd.handled() && advanced)
        cmd.Back(1);
}

void chDesignDebugging::HandleCaptureUnit(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    if (cmd.Advance(1) != 0)
        return;
    const QString name = cmd.CurrentContext();
    if (name == QLatin1String("name") && cmd.verb() == QLatin1String("get_property")) {
        reply.setResult(page->CurrentTabText());
        cmd.setHandled(true);
    } else if (name == QLatin1String("select") && cmd.verb() == QLatin1String("execute")) {
        const QString unit = cmd.args();
        QString bare = unit;
        bare.remove(QLatin1Char('"'));
        if (page->SelectCaptureUnit(bare) == 0)
            reply.setResult(QStringLiteral("Selected capture unit %1").arg(unit));
        else
            reply.setError(-1, QStringLiteral("Failed to select capture unit %1").arg(unit));
        cmd.setHandled(true);
    } else if (name == QLatin1String("data_group") && cmd.verb() == QLatin1String("execute") &&
               cmd.Advance(1) == 0) {
        if (cmd.CurrentContext() == QLatin1String("edit_probes") && cmd.Advance(1) == 0) {
            EditProbesCheck(cmd.CurrentContext(), cmd, reply);
            cmd.Back(1);
        }
        cmd.Back(1);
    }
    // Back on "capture_unit" for the unit's own context.
    cmd.Back(1);
}

void chDesignDebugging::MultiCaptureStatus(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    const MultiCaptureWidget* tab = page->MultiCapture();
    if (!tab || cmd.verb() != QLatin1String("get_property") ||
        cmd.RemainingPath() != QLatin1String("capture_unit.capture_control.status.status"))
        return;
    reply.setResult(tab->StatusText());
    cmd.setHandled(true);
}

void chDesignDebugging::EditProbesCheck(const QString& action, ScriptCmd& cmd, ScriptCmdReply& reply)
{
    QStringList pieces;
    // An odd number of quotes leaves no pieces: the count refusal answers.
    SplitArguments(cmd.args(), pieces);
    const auto refuse = [&](const QString& message) {
        reply.setError(-1, message);
        cmd.setHandled(true);
    };
    const auto selectUnit = [&](const QString& unit) {
        if (page->SelectCaptureUnit(unit) != 0)
            refuse(QStringLiteral("Failed to select capture unit '%1'.").arg(unit));
    };
    if (action == QLatin1String("rename_data_group_probes")) {
        if (pieces.size() != 3)
            refuse(QStringLiteral("The rename_data_group_probes command requires exactly three parameters : capture "
                                  "unit name, data group name and configuration file."));
        else
            selectUnit(pieces.at(0));
    } else if (action == QLatin1String("rename_probes")) {
        if (pieces.size() != 1)
            refuse(QStringLiteral("The _rename_probes command requires exactly one parameters : configuration file."));
        else
            page->SelectTab(1);
    } else if (action == QLatin1String("get_probes")) {
        if (pieces.size() != 2)
            refuse(QStringLiteral("The get_probes command requires exactly two parameters : capture unit name and "
                                  "data group name."));
        else
            selectUnit(pieces.at(0));
    }
}

void chDesignDebuggingSingleCaptureUnit::Handle(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    if (cmd.CurrentContext() != QLatin1String("capture_unit") || cmd.Advance(1) != 0)
        return;
    ScriptCmdHandler::Handle(cmd, reply);
    if (!cmd.handled())
        cmd.Back(1);
}
