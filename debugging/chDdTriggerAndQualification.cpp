#include "chDdTriggerAndQualification.h"

#include "DualEquationWidget.h"
#include "EquationWidget.h"
#include "TULogic.h"

#include "common/ReturnMessages.h"

namespace {

const QString NoneSelected = QStringLiteral("No signals selected.");

bool IsGet(const ScriptCmd& cmd)
{
    return cmd.verb() == QLatin1String("get_property");
}

bool IsSet(const ScriptCmd& cmd)
{
    return cmd.verb() == QLatin1String("set_property");
}

bool IsExecute(const ScriptCmd& cmd)
{
    return cmd.verb() == QLatin1String("execute");
}

QStringList Names(const QString& text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QString FlagText(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

// Only the exact texts "true" and "false" are flags.
bool ReadFlag(const QString& text, bool& on)
{
    if (text == QLatin1String("true"))
        on = true;
    else if (text == QLatin1String("false"))
        on = false;
    else
        return false;
    return true;
}

bool IsRadix(const QString& text)
{
    return text == QLatin1String("bin") || text == QLatin1String("dec") || text == QLatin1String("sdec") ||
           text == QLatin1String("hex");
}

// Offers the command to a context below with the cursor one segment on;
// puts the cursor back when nobody took it.
void OfferBelow(ScriptCmdHandler* below, ScriptCmd& cmd, ScriptCmdReply& reply)
{
    if (!below || cmd.Advance(1) != 0)
        return;
    below->Handle(cmd, reply);
    if (!cmd.handled())
        cmd.Back(1);
}

}  // namespace

// --- trigger and qualification tabs ----------------------------------------

void chDdTriggerAndQualificationWidget::Handle(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    const QString tab = cmd.CurrentContext();
    const bool trigger = tab == QLatin1String("trigger");
    if (!trigger && tab != QLatin1String("qualification"))
        return;
    if (cmd.Advance(1) != 0)
        return;
    const QString name = cmd.CurrentContext();
    const int index = trigger ? 0 : 1;
    if (name == QLatin1String("selected") && IsGet(cmd)) {
        reply.setResult(FlagText(pane->CurrentTab() == index));
        cmd.setHandled(true);
    } else if (name == QLatin1String("select") && IsExecute(cmd)) {
        const bool selected = pane->SelectTab(index) == index;
        if (trigger) {
            // A refused trigger tab answers nothing: the tab is always there.
            if (selected)
                reply.setResult(QStringLiteral("Selected trigger tab."));
        } else if (selected) {
            reply.setResult(QStringLiteral("Selected qualification tab."));
        } else {
            const quint32 code = 0x80010901u;
            reply.setResult(QStringLiteral("Failed to select qualification tab."));
            reply.setError(qint32(code), ReturnMessages::Instance()->DetailText(code));
        }
        cmd.setHandled(true);
    } else {
        DualEquationWidget* pair = trigger ? pane->TriggerPair() : pane->QualificationPair();
        if (pair && pair->ScriptContext())
            pair->ScriptContext()->Handle(cmd, reply);
    }
    if (!cmd.handled())
        cmd.Back(1);
}

// --- equation pair -------------------------------------------------------

void chDdDualEquationWidget::Handle(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    const QString part = cmd.CurrentContext();
    ScriptCmdHandler* below = nullptr;
    if (part == QLatin1String("and"))
        below = pane->AndPane() ? pane->AndPane()->ScriptContext() : nullptr;
    else if (part == QLatin1String("or"))
        below = pane->OrPane() ? pane->OrPane()->ScriptContext() : nullptr;
    else if (part == QLatin1String("output"))
        below = pane->Logic() ? pane->Logic()->ScriptContext() : nullptr;
    OfferBelow(below, cmd, reply);
}

// --- one equation ----------------------------------------------------------

void chDdEquationWidget::Handle(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    const QString name = cmd.CurrentContext();
    if (name == QLatin1String("all_names") && IsGet(cmd)) {
        const QStringList rows = pane->SignalRows();
        reply.setResult(rows.isEmpty() ? QStringLiteral("No signals.") : rows.join(QLatin1Char(' ')));
        cmd.setHandled(true);
    } else if (name == QLatin1String("remove_all") && IsExecute(cmd)) {
        pane->RemoveAllSignals();
        reply.setResult(QStringLiteral("Removed all signals."));
        cmd.setHandled(true);
    } else if (name == QLatin1String("signal") && cmd.Advance(1) == 0) {
        if (HandleSignal(cmd.CurrentContext(), cmd, reply))
            cmd.setHandled(true);
        else
            cmd.Back(1);
    }
}

bool chDdEquationWidget::HandleSignal(const QString& name, ScriptCmd& cmd, ScriptCmdReply& reply)
{
    const QStringList selected = pane->SelectedSignalNames();
    if (name == QLatin1String("add") && IsExecute(cmd)) {
        const QStringList names = Names(cmd.args());
        QStringList invalid;
        if (!pane->MissingTriggerSignals(names, invalid)) {
            QString message = QStringLiteral("Following signals are not valid trigger signals :");
            for (const QString& missing : invalid)
                message += QLatin1Char(' ') + missing;
            reply.setError(-1, message);
            return true;
        }
        const QStringList present = pane->SignalRows();
        QStringList added;
        for (const QString& signal : names)
            if (!present.contains(signal) && !added.contains(signal))
                added.append(signal);
        if (!added.isEmpty())
            pane->AddSignalsByName(added);
        reply.setResult(QStringLiteral("Added signals %1").arg(added.join(QLatin1Char(' '))));
        return true;
    }
    if (name == QLatin1String("select") && IsExecute(cmd)) {
        const QStringList names = Names(cmd.args());
        QStringList invalid;
        if (!pane->MissingRows(names, invalid)) {
            QString message = QStringLiteral("Following signals are not valid trigger signals  :");
            for (const QString& missing : invalid)
                message += QLatin1Char(' ') + missing;
            reply.setError(-1, message);
            return true;
        }
        pane->SelectRows(names);
        reply.setResult(QStringLiteral("Selected signals %1").arg(names.join(QLatin1Char(' '))));
        return true;
    }
    if (name == QLatin1String("remove") && IsExecute(cmd)) {
        if (selected.isEmpty()) {
            reply.setResult(NoneSelected);
        } else {
            pane->RemoveSignals();
            reply.setResult(QStringLiteral("Removed selected signals."));
        }
        return true;
    }
    if (name == QLatin1String("name") && IsGet(cmd)) {
        reply.setResult(selected.isEmpty() ? NoneSelected : selected.join(QLatin1Char(' ')));
        return true;
    }
    if (name == QLatin1String("enable") && (IsGet(cmd) || IsSet(cmd))) {
        if (selected.isEmpty()) {
            reply.setResult(NoneSelected);
            return true;
        }
        if (IsGet(cmd)) {
            QList<bool> flags;
            pane->SelectedEnableFlags(flags);
            QStringList texts;
            for (bool on : flags)
                texts.append(FlagText(on));
            reply.setResult(texts.join(QLatin1Char(' ')));
            return true;
        }
        bool on = false;
        if (!ReadFlag(cmd.args(), on)) {
            reply.setError(-1, QStringLiteral("Command enable accepts two paramater values: true or false."));
            return true;
        }
        pane->SetSelectedEnabled(on);
        reply.setResult(QStringLiteral("Enabled selected signals."));
        return true;
    }
    if (name == QLatin1String("operation") && (IsGet(cmd) || IsSet(cmd))) {
        if (selected.isEmpty())
            reply.setResult(NoneSelected);
        else if (IsGet(cmd))
            reply.setResult(pane->SelectedOperationTexts());
        else
            SetOperation(cmd.args(), reply);
        return true;
    }
    if (name == QLatin1String("radix") && (IsGet(cmd) || IsSet(cmd))) {
        if (selected.isEmpty())
            reply.setResult(NoneSelected);
        else if (IsGet(cmd))
            reply.setResult(pane->SelectedRadixTexts());
        else
            SetRadix(cmd.args(), reply);
        return true;
    }
    return false;
}

void chDdEquationWidget::SetOperation(const QString& args, ScriptCmdReply& reply)
{
    const QStringList pieces = Names(args);
    if (pieces.size() < 2 || pieces.size() > 3) {
        reply.setError(-1, QStringLiteral("Command operation has two mandatory and one optional parameters.\n"
                                          "The third parameter is only used when triggering on a range.\n"));
        return;
    }
    // " >" and " <" begin with a blank in the operation box; a script
    // reaches them by starting its argument with one.
    QString operation = pieces.at(0);
    if (args.startsWith(QLatin1Char(' ')))
        operation.prepend(QLatin1Char(' '));
    const QString value2 = pieces.size() > 2 ? pieces.at(2) : QString();
    if (pane->SetSelectedOperation(operation, pieces.at(1), value2) != 0) {
        reply.setError(-1, QStringLiteral("Failed to change operation.\n"
                                          "Check that the operation and trigger values are valid."));
        return;
    }
    QString text = QStringLiteral("Set operation to %1, %2").arg(operation, pieces.at(1));
    if (pieces.size() > 2)
        text += QStringLiteral(", %1").arg(value2);
    reply.setResult(text + QLatin1Char('.'));
}

void chDdEquationWidget::SetRadix(const QString& args, ScriptCmdReply& reply)
{
    const QStringList pieces = Names(args);
    bool valid = !pieces.isEmpty() && pieces.size() <= 2;
    for (const QString& piece : pieces)
        valid = valid && IsRadix(piece);
    if (!valid) {
        reply.setError(-1, QStringLiteral("Command radix has one mandatory and one optional parameter.\n"
                                          "The second parameter is only used when triggering on a range.\n"
                                          "The paramaters accept three values: bin, dec or hex."));
        return;
    }
    const QString radix2 = pieces.size() > 1 ? pieces.at(1) : QString();
    pane->SetSelectedRadixes(pieces.at(0), radix2);
    QString text = QStringLiteral("Set selected signals radix to %1").arg(pieces.at(0));
    if (!radix2.isEmpty())
        text += QStringLiteral(" and %1").arg(radix2);
    reply.setResult(text + QLatin1Char('.'));
}

// --- output logic ------------------------------------------------------------

void chDbTULogic::Handle(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    struct FlagProperty
    {
        const char* name;
        bool (TULogic::*get)() const;
        void (TULogic::*set)(bool);
        const char* done;     // %1: the argument
        const char* refused;
    };
    static const FlagProperty flags[] = {
        {"and_invert", &TULogic::AndInverted, &TULogic::SetAndInverted, "Set AND output inversion to %1.",
         "Command and_invert accepts two paramaters: true or false."},
        {"or_invert", &TULogic::OrInverted, &TULogic::SetOrInverted, "Set OR output inversion to %1.",
         "Command or_invert accepts two paramaters: true or false."},
        {"combine_invert", &TULogic::InvertCombined, &TULogic::SetInvertCombined,
         "Set combinated output inversion to %1.", "Command combine_invert accepts two paramaters: true or false."},
        {"qualification", &TULogic::MaskWithQualification, &TULogic::SetMaskWithQualification, nullptr,
         "Command qualification accepts two paramaters: true or false."},
    };
    const QString name = cmd.CurrentContext();
    const QString args = cmd.args();
    if (!IsGet(cmd) && !IsSet(cmd))
        return;
    if (name == QLatin1String("combine")) {
        if (IsGet(cmd)) {
            reply.setResult(logic->CombineWithAnd() ? QStringLiteral("and") : QStringLiteral("or"));
        } else if (args == QLatin1String("and") || args == QLatin1String("or")) {
            logic->SetCombineWithAnd(args == QLatin1String("and"));
            reply.setResult(QStringLiteral("Set combination logic to %1.").arg(args));
        } else {
            reply.setError(-1, QStringLiteral("Command combine accepts two paramaters: 'and' or 'or'."));
        }
        cmd.setHandled(true);
        return;
    }
    for (const FlagProperty& property : flags) {
        if (name != QLatin1String(property.name))
            continue;
        if (IsGet(cmd)) {
            reply.setResult(FlagText((logic->*property.get)()));
        } else {
            bool on = false;
            if (!ReadFlag(args, on)) {
                reply.setError(-1, QString::fromLatin1(property.refused));
            } else {
                (logic->*property.set)(on);
                reply.setResult(property.done ? QString::fromLatin1(property.done).arg(args)
                                              : QStringLiteral("%1 output qualification.")
                                                    .arg(on ? QStringLiteral("Enabled") : QStringLiteral("Disabled")));
            }
        }
        cmd.setHandled(true);
        return;
    }
}
