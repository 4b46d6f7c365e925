#include "chDdDataGroupSelection.h"

#include "DataGroupSelectionWidget.h"
#include "RemapCodes.h"

namespace {

const QString BadOffset = QStringLiteral("The offset parameters is not a valid positive integer value.");

// A decimal integer of at least min; false for anything else.
bool ReadCount(const QString& text, int min, int& value)
{
    bool ok = false;
    value = text.toInt(&ok, 10);
    return ok && value >= min;
}

// The piece count and the offset in the first piece; false, with the
// refusal in the reply, when either is wrong.
bool OffsetArgument(const QStringList& pieces, int count, const QString& usage, int& offset, ScriptCmdReply& reply)
{
    if (pieces.size() != count) {
        reply.setError(-1, usage);
        return false;
    }
    if (!ReadCount(pieces.at(0), 0, offset)) {
        reply.setError(-1, BadOffset);
        return false;
    }
    return true;
}

QStringList BlankPieces(const QString& text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

}  // namespace

chDdDataGroupSelection::chDdDataGroupSelection(DataGroupSelectionWidget* panel)
    : ScriptCmdContext(QStringLiteral("data_group")), panel(panel)
{
    table
        .Property(QStringLiteral("name"),
                  [this](ScriptCmd&, ScriptCmdReply& reply) { reply.setResult(this->panel->CurrentDataGroup()); })
        .Command(QStringLiteral("select"), [this](ScriptCmd& cmd, ScriptCmdReply& reply) {
            const QString name = cmd.args();
            QString bare = name;
            bare.remove(QLatin1Char('"'));
            if (this->panel->SelectDataGroup(bare) == 0)
                reply.setResult(QStringLiteral("Selected data group %1.").arg(name));
            else
                reply.setError(-1, QStringLiteral("Failed to select data group %1.").arg(name));
        });
}

void chDdDataGroupSelection::HandleBelow(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    if (cmd.CurrentContext() != QLatin1String("edit_probes") || cmd.verb() != QLatin1String("execute"))
        return;
    if (cmd.Advance(1) != 0)
        return;
    EditProbes(cmd.CurrentContext(), cmd, reply);
    if (!cmd.handled())
        cmd.Back(1);
}

QString chDdDataGroupSelection::CodeMessage(quint32 code, const QString& op, const QString& name)
{
    switch (code) {
    case RemapCode::NoCaptureUnit:
        return QStringLiteral("No valid capture unit is selected.");
    case RemapCode::NoDataGroup:
        return QStringLiteral("No valid data group is selected.");
    case RemapCode::RangeHoldsBus:
        return op == QLatin1String("make_bus") ? QStringLiteral("One or more selected probes are already part of a bus.")
                                               : QString();
    case RemapCode::RowOutside:
        return op == QLatin1String("make_bus") ? QStringLiteral("One or more selected probes are not valid.")
                                               : QStringLiteral("The selected probe is not valid.");
    case RemapCode::ProjectInUse:
        return QStringLiteral("The project is in use by a run: the probes were not remapped.");
    case RemapCode::NotABus:
        return op == QLatin1String("split_bus") ? QStringLiteral("The selected probe %1 is not a bus.").arg(name)
                                                : QString();
    default:
        return QString();
    }
}

void chDdDataGroupSelection::EditProbes(const QString& action, ScriptCmd& cmd, ScriptCmdReply& reply)
{
    static const QStringList remaps{QStringLiteral("make_bus"), QStringLiteral("rename"), QStringLiteral("restore"),
                                    QStringLiteral("split_bus"), QStringLiteral("rename_data_group_probes"),
                                    QStringLiteral("rename_probes")};
    // A remapping replaces the records that a work in progress reads.
    const QString refusal = remaps.contains(action) ? panel->RemapRefusal() : QString();
    if (!refusal.isEmpty()) {
        reply.setError(-1, refusal);
        cmd.setHandled(true);
        return;
    }
    const QString args = cmd.args();
    // The file and group actions take quoted pieces (paths may hold
    // blanks); an odd number of quotes leaves no pieces, so the count
    // refusal answers.
    QStringList quoted;
    const bool fileAction = action == QLatin1String("rename_data_group_probes") ||
                            action == QLatin1String("rename_probes") || action == QLatin1String("get_probes");
    if (fileAction) {
        QStringList split;
        if (!ScriptCmdHandler::SplitArguments(args, split).HasError())
            quoted = split;
    }
    const auto answerRes = [&reply](ZarRes res, const QString& success) {
        if (res.HasError())
            reply.setError(-1, res.MessagesText(false));
        else if (!success.isNull())
            reply.setResult(success);
    };

    if (action == QLatin1String("make_bus")) {
        MakeBus(BlankPieces(args), reply);
    } else if (action == QLatin1String("rename")) {
        Rename(BlankPieces(args), reply);
    } else if (action == QLatin1String("restore")) {
        Restore(BlankPieces(args), reply);
    } else if (action == QLatin1String("split_bus")) {
        SplitBus(BlankPieces(args), reply);
    } else if (action == QLatin1String("rename_data_group_probes")) {
        if (quoted.size() != 3)
            reply.setError(-1, QStringLiteral("The rename_data_group_probes command requires exactly three parameters "
                                              ": capture unit name, data group name and configuration file."));
        else
            answerRes(panel->RenameDataGroupProbes(quoted.at(1), quoted.at(2)),
                      QStringLiteral("Probes successfully updated."));
    } else if (action == QLatin1String("rename_probes")) {
        if (quoted.size() != 1)
            reply.setError(-1, QStringLiteral("The rename_probes command requires exactly one parameters : "
                                              "configuration file."));
        else
            answerRes(panel->RenameProbes(quoted.at(0)), QStringLiteral("Probes successfully updated."));
    } else if (action == QLatin1String("get_probes")) {
        if (quoted.size() != 2) {
            reply.setError(-1, QStringLiteral("The get_probes command requires exactly two parameters : capture "
                                              "unit name and data group name."));
        } else {
            QString listing;
            const ZarRes res = panel->GetProbes(quoted.at(1), listing);
            answerRes(res, listing);
        }
    } else {
        return;
    }
    cmd.setHandled(true);
}

void chDdDataGroupSelection::MakeBus(const QStringList& pieces, ScriptCmdReply& reply)
{
    if (pieces.size() != 3) {
        reply.setError(-1, QStringLiteral("The make_bus command requires exactly three integer parameters : offset, "
                                          "width and name"));
        return;
    }
    int offset = 0;
    int width = 0;
    QStringList refusals;
    if (!ReadCount(pieces.at(0), 0, offset))
        refusals << BadOffset;
    if (!ReadCount(pieces.at(1), 1, width))
        refusals << QStringLiteral("The width parameters is not a valid positive integer value.");
    if (!refusals.isEmpty()) {
        reply.setError(-1, refusals.join(QLatin1Char('\n')));
        return;
    }
    QString busName;
    const quint32 code = panel->MakeBus(offset, width, pieces.at(2), &busName);
    if (code != RemapCode::Ok)
        reply.setError(-1, CodeMessage(code, QStringLiteral("make_bus"), busName));
    else
        reply.setResult(QStringLiteral("Created bus %1 at offset %2 from %3 probes.").arg(busName).arg(offset).arg(width));
}

void chDdDataGroupSelection::Rename(const QStringList& pieces, ScriptCmdReply& reply)
{
    int offset = 0;
    if (!OffsetArgument(pieces, 2, QStringLiteral("The rename command requires exactly two parameters : offset and name"), offset, reply))
        return;
    const quint32 code = panel->RenameProbe(offset, pieces.at(1));
    if (code != RemapCode::Ok)
        reply.setError(-1, CodeMessage(code, QStringLiteral("rename"), QString()));
    else
        reply.setResult(QStringLiteral("Renamed offset %1 to %2.").arg(offset).arg(pieces.at(1)));
}

void chDdDataGroupSelection::Restore(const QStringList& pieces, ScriptCmdReply& reply)
{
    int offset = 0;
    if (!OffsetArgument(pieces, 1, QStringLiteral("The restore command requires exactly one integer parameter : offset"), offset, reply))
        return;
    QString restored;
    const quint32 code = panel->RestoreProbe(offset, &restored);
    if (code != RemapCode::Ok)
        reply.setError(-1, CodeMessage(code, QStringLiteral("restore"), QString()));
    else
        reply.setResult(QStringLiteral("Restored offset %1 to %2.").arg(offset).arg(restored));
}

void chDdDataGroupSelection::SplitBus(const QStringList& pieces, ScriptCmdReply& reply)
{
    int offset = 0;
    if (!OffsetArgument(pieces, 1, QStringLiteral("The split_bus command requires exactly one integer parameter : offset"), offset, reply))
        return;
    QString busName;
    const quint32 code = panel->SplitBus(offset, &busName);
    if (code != RemapCode::Ok)
        reply.setError(-1, CodeMessage(code, QStringLiteral("split_bus"), busName));
    else
        reply.setResult(QStringLiteral("Split bus %1 at offset %2.").arg(busName).arg(offset));
}
