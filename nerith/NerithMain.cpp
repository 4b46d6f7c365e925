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
    IgnoreFileSizeSignal();
    const QStringList arguments = ProgramArguments(argc, argv);
    if (!SetUpProgramDisplay(
            ChooseProgramDisplay(NerithShowsWindow(arguments), QProcessEnvironment::systemEnvironment()),
            QStringLiteral("Nerith"), QStringLiteral("Set one, or QT_QPA_PLATFORM=offscreen.")))
        return 1;
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("ZARNITH Labs"));
    QApplication::setApplicationName(QStringLiteral("Nerith"));

    const NerithOptions options = ParseNerithCommandLine(QApplication::arguments());
    Nerith window(options);
    window.show();
    return app.exec();
}
