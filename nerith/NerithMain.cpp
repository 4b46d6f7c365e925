// The docking viewer program: signal database files side by side, each in a
// docking tab with its own viewer, kept as a project (.ner). Started with
// --project <file>, it opens that project (or database) once its window is
// up.
#include "Nerith.h"
#include "NerithCommandLine.h"

#include "common/ProgramStart.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    SetUpProgramProcess();
    const QStringList arguments = ProgramArguments(argc, argv);
    if (!SetUpProgramDisplay(
            ChooseProgramDisplay(NerithShowsWindow(arguments), QProcessEnvironment::systemEnvironment()),
            QStringLiteral("Nerith"), QStringLiteral("QT_QPA_PLATFORM=offscreen.")))
        return 1;
    SetUpProgramHome(QStringLiteral("Nerith"));
    QApplication app(argc, argv);
    ProgramApplicationCreated();
    QApplication::setOrganizationName(QStringLiteral("ZARNITH Labs"));
    QApplication::setApplicationName(QStringLiteral("Nerith"));

    const NerithOptions options = ParseNerithCommandLine(QApplication::arguments());
    for (const QString& notice : NerithCommandLineNotices(QApplication::arguments()))
        SayOnErrorOutput(notice);
    Nerith window(options);
    window.show();
    return app.exec();
}
