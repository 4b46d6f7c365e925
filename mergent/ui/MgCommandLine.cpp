#include "MgCommandLine.h"

#include <QCommandLineParser>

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
    // A command line in error shows no window either: the parser reports the
    // error once the application exists.
    if (!p.parse(arguments))
        return false;
    for (const QString& name : p.optionNames())
        if (name == QLatin1String("h") || name == QLatin1String("help") || name == QLatin1String("help-all") ||
            name == QLatin1String("?") || name == QLatin1String("project") || name == QLatin1String("offscreen"))
            return false;
    return true;
}

bool MgCommandLine::IsSet(const QString& option)
{
    return initialised && Parser().isSet(option);
}

QString MgCommandLine::Value(const QString& option)
{
    return IsSet(option) ? Parser().value(option) : QString();
}
