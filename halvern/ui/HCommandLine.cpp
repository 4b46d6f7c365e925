#include "HCommandLine.h"

#include "common/ProgramStart.h"

#include <QCommandLineParser>

namespace {

const QString StartOption = QStringLiteral("start");
const QString FileOption = QStringLiteral("file");
const QString HeadlessOption = QStringLiteral("headless");
const QString PortOption = QStringLiteral("port");

}  // namespace

void BuildCommandLineParser(QCommandLineParser& parser, int argc, char** argv)
{
    BuildCommandLineParser(parser, ProgramArguments(argc, argv));
}

namespace {

void ConfigureHalvernParser(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral("Halvern"));
    parser.addHelpOption();
    parser.addOption(QCommandLineOption(StartOption,
                                        QStringLiteral("Select Halvern start behaviour (Welcome, Drune, Probe)."),
                                        QStringLiteral("startMode"), QStringLiteral("Welcome")));
    parser.addOption(
        QCommandLineOption(FileOption, QStringLiteral("Load project file on start-up."), QStringLiteral("projectFile")));
    parser.addOption(QCommandLineOption(HeadlessOption, QStringLiteral("Run in headless mode.")));
    parser.addOption(QCommandLineOption(PortOption, QStringLiteral("TCP port number for API communication."),
                                        QStringLiteral("portNr")));
}

}  // namespace

void BuildCommandLineParser(QCommandLineParser& parser, const QStringList& arguments)
{
    ConfigureHalvernParser(parser);
    parser.process(arguments);
}

bool CommandLineShowsWindow(const QStringList& arguments)
{
    QCommandLineParser parser;
    ConfigureHalvernParser(parser);
    return StartShowsWindow(parser, arguments, {HeadlessOption});
}

bool CommandLinePortSet(const QCommandLineParser& parser)
{
    return parser.isSet(PortOption);
}

bool CommandLineHeadless(const QCommandLineParser& parser)
{
    return parser.isSet(HeadlessOption);
}

StartMode CommandLineStartMode(const QCommandLineParser& parser)
{
    const QString text = parser.value(StartOption);
    if (text == QLatin1String("Drune"))
        return StartMode::Drune;
    if (text == QLatin1String("Probe"))
        return StartMode::Probe;
    return StartMode::Welcome;
}

quint16 CommandLinePort(const QCommandLineParser& parser)
{
    bool ok = false;
    const qulonglong value = parser.value(PortOption).toULongLong(&ok, 10);
    return ok ? quint16(value & 0xffffu) : quint16(0);
}

QString CommandLineProjectFile(const QCommandLineParser& parser)
{
    return parser.value(FileOption);
}

QString CommandLineRefusal(const QCommandLineParser& parser)
{
    if (!CommandLinePortSet(parser))
        return QString();
    const QString text = parser.value(PortOption);
    bool ok = false;
    const uint value = text.toUInt(&ok, 10);
    if (ok && value >= 1 && value <= 0xffffu)
        return QString();
    return QStringLiteral("Halvern: --port '%1' is not a port number (1 to 65535).").arg(text);
}

QStringList CommandLineNotices(const QCommandLineParser& parser)
{
    QStringList notices;
    const QString mode = parser.value(StartOption);
    if (parser.isSet(StartOption) && mode != QLatin1String("Welcome") && CommandLineStartMode(parser) == StartMode::Welcome)
        notices << QStringLiteral("Halvern: start mode '%1' is none of Welcome, Drune and Probe (the case counts): "
                                  "starting as Welcome.")
                       .arg(mode);
    notices << IgnoredArgumentNotices(QStringLiteral("Halvern"), parser);
    return notices;
}
