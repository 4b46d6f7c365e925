#include "NerithCommandLine.h"

#include "common/ProgramStart.h"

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
    return StartShowsWindow(parser, arguments, {});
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

QStringList NerithCommandLineNotices(const QStringList& arguments)
{
    QCommandLineParser parser;
    ConfigureNerithParser(parser);
    if (!parser.parse(arguments))
        return {};
    return IgnoredArgumentNotices(QStringLiteral("Nerith"), parser);
}
