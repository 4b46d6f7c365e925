#include "NerithCommandLine.h"

#include <QCommandLineParser>

namespace {

const QCommandLineOption& NerithProjectOption()
{
    static const QCommandLineOption project(QStringLiteral("project"), QStringLiteral("Load a project file."),
                                            QStringLiteral("projectFile"), QString());
    return project;
}

void ConfigureNerithParser(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral("Nerith"));
    parser.addHelpOption();
    parser.addOption(NerithProjectOption());
}

}  // namespace

bool NerithShowsWindow(const QStringList& arguments)
{
    QCommandLineParser parser;
    ConfigureNerithParser(parser);
    // A command line in error shows no window either: the parser reports the
    // error once the application exists.
    if (!parser.parse(arguments))
        return false;
    for (const QString& name : parser.optionNames())
        if (name == QLatin1String("h") || name == QLatin1String("help") || name == QLatin1String("help-all") ||
            name == QLatin1String("?"))
            return false;
    return true;
}

NerithOptions ParseNerithCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    ConfigureNerithParser(parser);
    const QCommandLineOption& project = NerithProjectOption();
    parser.process(arguments);

    NerithOptions options;
    options.projectGiven = parser.isSet(project);
    options.project = parser.value(project);
    return options;
}
