#include "NerithCommandLine.h"

#include <QCommandLineParser>

NerithOptions ParseNerithCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Nerith"));
    parser.addHelpOption();
    const QCommandLineOption project(QStringLiteral("project"), QStringLiteral("Load a project file."),
                                     QStringLiteral("projectFile"), QString());
    parser.addOption(project);
    parser.process(arguments);

    NerithOptions options;
    options.projectGiven = parser.isSet(project);
    options.project = parser.value(project);
    return options;
}
