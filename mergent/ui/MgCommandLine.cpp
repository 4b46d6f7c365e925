#include "MgCommandLine.h"

#include "common/ProgramStart.h"

#include <QCommandLineParser>
#include <QUuid>

namespace {

QCommandLineParser& Parser()
{
    static QCommandLineParser parser;
    return parser;
}

bool initialised = false;

}  // namespace

namespace {

void ConfigureMergentParser(QCommandLineParser& p)
{
    p.setApplicationDescription(QStringLiteral("Mergent"));
    // One or two dashes before an option name.
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    p.addHelpOption();
    p.addOption({QStringLiteral("project"), QStringLiteral("Run a project in headless mode."), QStringLiteral("projectFile")});
    p.addOption({QStringLiteral("log"), QStringLiteral("Log file."), QStringLiteral("logFile")});
    p.addOption({QStringLiteral("offscreen"), QStringLiteral("Run in headless mode.")});
    p.addOption({QStringLiteral("console_uuid"), QStringLiteral("Start with gRPC API."), QStringLiteral("uuidValue")});
}

}  // namespace

void MgCommandLine::Init(const QStringList& arguments)
{
    if (initialised)
        return;
    initialised = true;
    QCommandLineParser& p = Parser();
    ConfigureMergentParser(p);
    p.process(arguments);
}

bool MgCommandLine::ShowsWindow(const QStringList& arguments)
{
    QCommandLineParser p;
    ConfigureMergentParser(p);
    return StartShowsWindow(p, arguments, {QStringLiteral("project"), QStringLiteral("offscreen")});
}

bool MgCommandLine::IsSet(const QString& option)
{
    return initialised && Parser().isSet(option);
}

QString MgCommandLine::Value(const QString& option)
{
    return IsSet(option) ? Parser().value(option) : QString();
}

QString MgCommandLine::Refusal()
{
    // An empty name would fall back on the configuration the window
    // remembers and rewrite that one's output.
    if (IsSet(QStringLiteral("project")) && Value(QStringLiteral("project")).isEmpty())
        return QStringLiteral("Mergent: --project needs the name of a configuration file.");
    // The service takes its port from the pool file and announces itself:
    // a parent that cannot be named gets neither.
    if (IsSet(QStringLiteral("console_uuid")) && QUuid(Value(QStringLiteral("console_uuid"))).isNull())
        return QStringLiteral("Mergent: --console_uuid '%1' is not a uuid.").arg(Value(QStringLiteral("console_uuid")));
    return QString();
}

QStringList MgCommandLine::Notices()
{
    return initialised ? IgnoredArgumentNotices(QStringLiteral("Mergent"), Parser()) : QStringList();
}
