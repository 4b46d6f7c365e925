#include "CommandLineArgs.h"

#include "AppEdition.h"
#include "ZarTclWord.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

namespace {

void WriteTo(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

}  // namespace

const CommandLineArgs& CommandLineArgs::Instance()
{
    // A function-local static is created once, thread-safely.
    static const CommandLineArgs instance(
        QCoreApplication::arguments(), [](const QString& text) { WriteTo(stdout, text); },
        [](const QString& text) { WriteTo(stderr, text); });
    return instance;
}

CommandLineArgs::CommandLineArgs(const QStringList& applicationArguments, Printer output, Printer errors)
    : output(std::move(output)), errors(std::move(errors))
{
    description = QStringLiteral("%1 for %2 v%3").arg(AppEdition::Title(), AppEdition::Vendor(), AppVersionText());
    arguments = SplitArguments(applicationArguments);
    if (arguments.size() != 1)
        Parse();
}

QStringList CommandLineArgs::SplitArguments(const QStringList& applicationArguments)
{
    // Options that take the element after them as their value.
    static const QStringList takesValue{QStringLiteral("-ui_mode"), QStringLiteral("-source"),
                                        QStringLiteral("-project"), QStringLiteral("-console_uuid"),
                                        QStringLiteral("-ip_addr"), QStringLiteral("-port_nr")};
    QStringList flat;
    bool valueNext = false;
    for (int i = 0; i < applicationArguments.size(); ++i) {
        const QString& argument = applicationArguments.at(i);
        // The program path and an option's value stay whole: a path with a
        // blank in it is one argument, as the shell or the starting program
        // passed it.
        if (i == 0 || valueNext) {
            flat += argument;
            valueNext = false;
            continue;
        }
        // Options written together in one element ("-ui_mode shell") are
        // still taken apart at single blanks.
        const QStringList parts = argument.split(QLatin1Char(' '), Qt::KeepEmptyParts);
        flat += parts;
        valueNext = takesValue.contains(parts.last().trimmed());
    }
    return flat;
}

void CommandLineArgs::Parse()
{
    currentIndex = 1;
    while (currentIndex < arguments.size()) {
        const QString argument = arguments.at(currentIndex).trimmed();
        if (argument == QLatin1String("-h") || argument == QLatin1String("-help")) {
            helpRequested = true;
            exitRequested = true;
            PrintUsage();
            ++currentIndex;
        } else if (argument == QLatin1String("-ui_mode") || argument == QLatin1String("-source") ||
                   argument == QLatin1String("-project") || argument == QLatin1String("-console_uuid")) {
            const QString value = NextValue(argument);
            if (value.isEmpty())
                return;
            if (argument == QLatin1String("-ui_mode")) {
                if (value != QLatin1String("gui") && value != QLatin1String("shell") &&
                    value != QLatin1String("headless")) {
                    SetError(QStringLiteral("Value \"%1\" is not valid for argument \"%2\".").arg(value, argument));
                    return;
                }
                uiMode = value;
            } else if (argument == QLatin1String("-source")) {
                sourceFile = value;
                sourcePath = QDir::current().absoluteFilePath(value);
            } else if (argument == QLatin1String("-project")) {
                projectFile = value;
            } else {
                consoleUuid = QUuid(value);
            }
        } else if (argument == QLatin1String("-version")) {
            ++currentIndex;
            if (output)
                output(description + QLatin1Char('\n'));
            exitRequested = true;
        } else if (argument == QLatin1String("-ip_addr") || argument == QLatin1String("-port_nr")) {
            ++currentIndex;
            if (currentIndex >= arguments.size())
                return;
            const QString value = arguments.at(currentIndex).toLower().trimmed();
            if (argument == QLatin1String("-ip_addr")) {
                ipAddress = value;
            } else if (!ParsePort(value, &portNr)) {
                // Not a number, or no port a socket can use: counts as not
                // given rather than reaching the link truncated to 16 bits.
                portNr = 0;
            }
            ++currentIndex;
        } else if (argument.startsWith(QLatin1String("-python_api"))) {
            pythonPort = DefaultPythonPort;
            const QStringList parts = argument.split(QLatin1Char(':'), Qt::SkipEmptyParts);
            if (parts.size() == 2 && !ParsePort(parts.at(1), &pythonPort)) {
                pythonPort = DefaultPythonPort;
                pythonPortInvalid = true;
                pythonPortText = parts.at(1);
                SetError(QStringLiteral("Value \"%1\" is not valid port number.").arg(parts.at(1)));
            }
            ++currentIndex;
        } else if (argument.startsWith(QLatin1String("-python_uuid"))) {
            const QStringList parts = argument.split(QLatin1Char(':'), Qt::SkipEmptyParts);
            if (parts.size() == 2)
                pythonUuid = QUuid(parts.at(1));
            ++currentIndex;
        } else {
            // Skipped as before, but not without a word: a mistyped option
            // would otherwise look as if it had been taken. (An empty
            // element comes from two blanks in a row.)
            if (!argument.isEmpty()) {
                ignored << argument;
                if (errors)
                    errors(QStringLiteral("Argument \"%1\" is not known and is ignored.\n").arg(argument));
            }
            ++currentIndex;
        }
    }
}

QString CommandLineArgs::Refusal() const
{
    if (!pythonPortInvalid)
        return QString();
    return QStringLiteral("Value \"%1\" is not valid port number.\n%2 does not start: give -python_api a port "
                          "from 1 to 65535 (-python_api alone takes 7002 or the next free port).")
        .arg(pythonPortText, AppEdition::Title());
}

QString CommandLineArgs::NextValue(const QString& option)
{
    ++currentIndex;
    if (currentIndex >= arguments.size()) {
        SetError(QStringLiteral("Missing value for arguments \"%1\".").arg(option));
        return QString();
    }
    return arguments.at(currentIndex++).trimmed();
}

void CommandLineArgs::PrintUsage()
{
    usageText = QStringLiteral("\nVersion:\n  %1\n").arg(description);
    usageText += QStringLiteral(
        "\nUsage:\n"
        "  ZarnithHelmdeck [-h] [-help] [-ui_mode <arg>]\n"
        "                   [-source <arg>] [-version]\n"
        "                   [-project <project>]\n"
        "\nOptions:\n"
        "  -h, -help   Show this help menu\n"
        "  -ui_mode    User interface mode, allowed values are 'gui' and 'shell'\n"
        "  -source     Source the specified tcl file\n"
        "  -version    Show the application's version\n"
        "  -project    Load this project file\n"
        "\n");
    if (output)
        output(usageText + QLatin1Char('\n'));
}

void CommandLineArgs::SetError(const QString& text)
{
    errorText = text;
    if (errors)
        errors(text + QLatin1Char('\n'));
}

bool CommandLineArgs::ParsePort(const QString& text, int* port)
{
    bool ok = false;
    const uint value = text.toUInt(&ok, 10);
    if (!ok || value == 0 || value > 65535)
        return false;
    *port = int(value);
    return true;
}

QString CommandLineArgs::SourceCommand() const
{
    if (sourceFile.isEmpty())
        return QString();
    return QStringLiteral("source ") + ZarTclWord(sourcePath);
}

