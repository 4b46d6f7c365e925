#include "chMain.h"

#include "common/KeptChars.h"

#include "common/AppKeys.h"
#include "common/AppState.h"
#include "common/ZarMsgBox.h"
#include "unitclient/DruneIntf.h"

#include <QCoreApplication>

namespace {

chMain* instance = nullptr;

void DeleteInstance()
{
    delete instance;
    instance = nullptr;
}

QString BoolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The arguments of the root's commands: the text split at every single
// space, empty parts kept, so two spaces in a row make an empty argument.
// An empty text is no argument at all.
QStringList SpaceSeparated(const QString& text)
{
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char(' '));
}

// An unsigned 32-bit hexadecimal number, with or without "0x"; nothing
// else (no sign, blank or empty text) is one.
bool ParseHex(const QString& text, quint32& value)
{
    const QStringRef digits =
        text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.midRef(2) : text.midRef(0);
    if (digits.isEmpty())
        return false;
    quint64 number = 0;
    for (const QChar c : digits) {
        const int digit = c >= QLatin1Char('0') && c <= QLatin1Char('9')   ? c.unicode() - '0'
                          : c >= QLatin1Char('a') && c <= QLatin1Char('f') ? c.unicode() - 'a' + 10
                          : c >= QLatin1Char('A') && c <= QLatin1Char('F') ? c.unicode() - 'A' + 10
                                                                           : -1;
        if (digit < 0)
            return false;
        number = number * 16 + quint64(digit);
        if (number > 0xffffffffu)
            return false;
    }
    value = quint32(number);
    return true;
}

// Reads args[i] as the number named names[i]; the first argument that is
// not a number is answered (code -1, naming it) and nothing is read further.
// A mistyped address or value must not become register 0.
bool ReadNumbers(const QStringList& args, const QStringList& names, QVector<quint32>& values, ScriptCmd& cmd,
                 ScriptCmdReply& reply)
{
    values.clear();
    for (int i = 0; i < args.size(); ++i) {
        quint32 value = 0;
        if (!ParseHex(args.at(i), value)) {
            reply.setError(-1, QStringLiteral("The %1 argument \"%2\" is not a hexadecimal number.")
                                   .arg(names.at(i), args.at(i)));
            cmd.setHandled(true);
            return false;
        }
        values.append(value);
    }
    return true;
}

// A register value as the scripts read it: lower-case hexadecimal, at least
// four digits.
QString RegisterText(quint32 value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0'));
}

constexpr quint32 DefaultMask = 0xffff;

}  // namespace

chMain* chMain::Instance(QWidget* mainWindow, DruneIntf* druneIntf)
{
    if (!instance) {
        instance = new chMain(mainWindow, druneIntf);
        qAddPostRoutine(DeleteInstance);
    } else if (mainWindow && !instance->mainWindow) {
        instance->mainWindow = mainWindow;
        instance->druneIntf = druneIntf;
    }
    return instance;
}

chMain::chMain(QWidget* mainWindow, DruneIntf* druneIntf) : mainWindow(mainWindow), druneIntf(druneIntf)
{
    ScriptCmd::RegisterMetaTypes();
    // Box texts that were not shown reach whoever listens to the root (the
    // Tcl console); the main window asks for the same link, once.
    connect(ZarMsgBox::Instance(), &ZarMsgBox::MessageChannel, this, &chMain::MessageChannel, Qt::UniqueConnection);
    using Other = ScriptCmdTable::OtherVerbs;
    auto bind = [this](void (chMain::*fn)(ScriptCmd&, ScriptCmdReply&)) {
        return [this, fn](ScriptCmd& cmd, ScriptCmdReply& reply) { (this->*fn)(cmd, reply); };
    };
    // In the order the names are tested; every name wins over the stored
    // context (close only while none is stored, see Handle).
    table.Command(QStringLiteral("close"), bind(&chMain::Close))
        .Property(QStringLiteral("context"), bind(&chMain::GetContext), bind(&chMain::SetContext))
        .Property(QStringLiteral("show_dialogs"), bind(&chMain::GetShowDialogs), bind(&chMain::SetShowDialogs))
        .Command(QStringLiteral("ip_link_up"), bind(&chMain::IpLinkUp))
        .WriteOnly(QStringLiteral("show_gui"), bind(&chMain::ShowGui))
        .OtherVerbsOfLast(Other::LeaveUnhandled)
        .Command(QStringLiteral("mmr_wr"), bind(&chMain::MmrWrite))
        .Command(QStringLiteral("mmr_rd"), bind(&chMain::MmrRead))
        .Command(QStringLiteral("mmr_access_probe"), bind(&chMain::MmrAccessProbe))
        .Command(QStringLiteral("mmr_access_ip"), bind(&chMain::MmrAccessIp));
}

chMain::~chMain() = default;

DruneIntf* chMain::Unit() const
{
    return druneIntf;
}

void chMain::Handle(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    // Every text a script sets ends up in a file (the project, the layout,
    // the settings): one an XML file cannot hold is refused here, before
    // any context takes it.
    if (cmd.verb() == QLatin1String("set_property")) {
        const QString why = XmlUnwritableReason(cmd.args(), QStringLiteral("The value"));
        if (!why.isEmpty()) {
            reply.setError(-1, why);
            cmd.setHandled(true);
            return;
        }
    }
    const QString remaining = cmd.RemainingPath();
    const QString current = cmd.CurrentContext();

    const bool closeUnderContext = remaining == QLatin1String("close") && !storedContext.isEmpty();
    if (table.Contains(remaining) && !closeUnderContext) {
        // A verb the name leaves unanswered (show_gui) is not prefixed.
        table.Dispatch(remaining, cmd, reply);
    } else if (!storedContext.isEmpty() && current != QLatin1String("project") && current != QLatin1String("probe")) {
        // Paths below the stored context; project (and probe) are absolute.
        cmd.SetPath(QStringLiteral("%1.%2").arg(storedContext, cmd.FullPath()));
    }

    if (!cmd.handled())
        ScriptCmdHandler::Handle(cmd, reply);
    if (!cmd.handled())
        reply.setError(-1, QStringLiteral("Unknown context \"%1\"").arg(cmd.FullPath()));
}

void chMain::Close(ScriptCmd&, ScriptCmdReply& reply)
{
    reply.setResult(QStringLiteral("Closing..."));
    Q_EMIT CloseApp();
}

void chMain::GetContext(ScriptCmd&, ScriptCmdReply& reply)
{
    reply.setResult(storedContext);
}

void chMain::SetContext(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    storedContext = cmd.args();
    reply.setResult(storedContext);
}

void chMain::GetShowDialogs(ScriptCmd&, ScriptCmdReply& reply)
{
    reply.setResult(BoolText(ZarMsgBox::guiEnabled()));
}

void chMain::SetShowDialogs(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    // Only the exact text "true" turns boxes on.
    ZarMsgBox::setGuiEnabled(cmd.args() == QLatin1String("true"));
    reply.setResult(BoolText(ZarMsgBox::guiEnabled()));
}

void chMain::IpLinkUp(ScriptCmd&, ScriptCmdReply& reply)
{
    reply.setResult(BoolText(AppState::Instance()->value(AppKey::IpConnected, false).toBool()));
}

void chMain::ShowGui(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    const QStringList args = SpaceSeparated(cmd.args());
    if (args.size() != 1) {
        reply.setError(-1, QStringLiteral("This command takes exactly 1 boolean argument: true or false."));
        return;
    }
    const bool show = args.first() == QLatin1String("true");
    if (mainWindow)
        mainWindow->setVisible(show);
    reply.setResult(QStringLiteral("%1 the GUI.").arg(show ? QStringLiteral("Enabled") : QStringLiteral("Disabled")));
}

// ---------------------------------------------------------------------------
// Registers. Arguments are checked before the unit is asked anything; a
// failed call answers with the address as typed, not with the unit's
// entries.

void chMain::MmrRead(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    const QStringList args = SpaceSeparated(cmd.args());
    if (args.size() != 1) {
        reply.setError(-1, QStringLiteral("This command takes exactly 1 argument : the register address."));
        return;
    }
    QVector<quint32> numbers;
    if (!ReadNumbers(args, {QStringLiteral("address")}, numbers, cmd, reply))
        return;
    quint32 value = 0;
    DruneIntf* unit = Unit();
    if (!unit || unit->MmrRead(numbers.at(0), value).HasError()) {
        reply.setError(-1, QStringLiteral("Failed to read register at address %1").arg(args.at(0)));
        return;
    }
    reply.setResult(RegisterText(value));
}

void chMain::MmrWrite(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    const QStringList args = SpaceSeparated(cmd.args());
    if (args.size() < 2 || args.size() > 3) {
        reply.setError(-1,
                       QStringLiteral("This command take 2 to 3 arguments: register address, value and optionally mask."));
        return;
    }
    QVector<quint32> numbers;
    if (!ReadNumbers(args, {QStringLiteral("address"), QStringLiteral("value"), QStringLiteral("mask")}, numbers, cmd,
                     reply))
        return;
    const quint32 mask = numbers.size() > 2 ? numbers.at(2) : DefaultMask;
    DruneIntf* unit = Unit();
    if (!unit || unit->MmrWrite(numbers.at(0), numbers.at(1), mask).HasError()) {
        reply.setError(-1, QStringLiteral("Failed to write register at address %1").arg(args.at(0)));
        return;
    }
    QString text = QStringLiteral("Write register %1 with value %2").arg(args.at(0), args.at(1));
    if (args.size() > 2)
        text += QStringLiteral(" and mask %1").arg(args.at(2));
    reply.setResult(text);
}

namespace {

// The common part of the probe-side and IP-side accesses: after the
// leading selector arguments come type, mode, address, data and an optional
// mask. call gets the numbers (mask filled in) and the data to read into,
// and tells whether the unit took the access.
using RegisterAccessCall = std::function<bool(const QVector<quint32>& numbers, quint32& data)>;

void RegisterAccess(ScriptCmd& cmd, ScriptCmdReply& reply, const QStringList& selectors, const QString& usage,
                    const QString& side, const RegisterAccessCall& call)
{
    const QStringList args = SpaceSeparated(cmd.args());
    const int fixed = selectors.size() + 4;
    if (args.size() < fixed || args.size() > fixed + 1) {
        reply.setError(-1, usage);
        return;
    }
    const QStringList names = selectors + QStringList{QStringLiteral("type"), QStringLiteral("mode"),
                                                      QStringLiteral("address"), QStringLiteral("data"),
                                                      QStringLiteral("mask")};
    QVector<quint32> numbers;
    if (!ReadNumbers(args, names, numbers, cmd, reply))
        return;
    if (numbers.size() == fixed)
        numbers.append(DefaultMask);
    const int typeAt = selectors.size();
    const QString address = args.at(typeAt + 2);
    const QString dataText = args.at(typeAt + 3);
    quint32 data = numbers.at(typeAt + 3);
    if (!call(numbers, data)) {
        reply.setError(-1, QStringLiteral("Failed to write register at address %1").arg(address));
        return;
    }
    switch (numbers.at(typeAt)) {
    case 0:
        reply.setResult(RegisterText(data));
        break;
    case 1:
        reply.setResult(QStringLiteral("Write %1 register %2 with value %3").arg(side, address, dataText));
        break;
    case 2:
        reply.setResult(QStringLiteral("Write %1 register %2 with value %3 and mask %4")
                            .arg(side, address, dataText, args.size() > fixed ? args.at(fixed) : QString()));
        break;
    default:
        // Other types are the unit's business; nothing to show.
        break;
    }
}

}  // namespace

void chMain::MmrAccessProbe(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    DruneIntf* unit = Unit();
    RegisterAccess(cmd, reply, {QStringLiteral("bank"), QStringLiteral("index")},
                   QStringLiteral("This command take 6 to 7 arguments: bank, index, type, mode, address, data and "
                                  "optionally mask."),
                   QStringLiteral("probe"), [unit](const QVector<quint32>& n, quint32& data) {
                       return unit &&
                              !unit->MmrAccessProbe(n.at(0), n.at(1), n.at(2), n.at(3), n.at(4), data, n.at(6))
                                   .HasError();
                   });
}

void chMain::MmrAccessIp(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    DruneIntf* unit = Unit();
    RegisterAccess(cmd, reply, {QStringLiteral("linkIndex")},
                   QStringLiteral("This command take 5 to 6 arguments: linkIndex, type, mode, address, data and "
                                  "optionally mask."),
                   QStringLiteral("IP"), [unit](const QVector<quint32>& n, quint32& data) {
                       return unit && !unit->MmrAccessIp(n.at(0), n.at(1), n.at(2), n.at(3), data, n.at(5)).HasError();
                   });
}
