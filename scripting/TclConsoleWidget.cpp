#include "TclConsoleWidget.h"

#include "QConsole.h"
#include "TclInterp.h"

#include "common/AppEdition.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QVBoxLayout>

// Q_INIT_RESOURCE must stand outside any namespace.
static void InitPackResources()
{
    Q_INIT_RESOURCE(TclScripts);
}

namespace {

QString EditionIcon()
{
    return AppEdition::Current() == AppEdition::Kernwell ? QStringLiteral(":/images/ZarnithDrune-KW-X-Icon.png")
                                                         : QStringLiteral(":/images/ZarnithDrune-DC-Icon.png");
}

}  // namespace

TclConsoleWidget::TclConsoleWidget(QWidget* parent) : QWidget(parent)
{
    const QString welcome = QStringLiteral("Welcome to %1-%2 Tcl console v%3<br>")
                                .arg(AppEdition::Title(), AppEdition::BuildTarget(), AppVersionText());
    console = QtclConsole::Instance(this, welcome);
    setFocusProxy(console);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(console);

    resize(600, 400);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
    if (QFile::exists(EditionIcon()))
        setWindowIcon(QIcon(EditionIcon()));

    LoadProcedurePack();
}

TclConsoleWidget::~TclConsoleWidget() = default;

QStringList TclConsoleWidget::PackResources()
{
    return {QStringLiteral(":/tcl_scripts/tcl_scripts/ZarnithTclPack.tcl"),
            QStringLiteral(":/tcl_scripts/tcl_scripts/ZarnithTclPackHelp.tcl"),
            QStringLiteral(":/tcl_scripts/tcl_scripts/ZarnithTclHelpText.txt")};
}

void TclConsoleWidget::LoadProcedurePack()
{
    InitPackResources();
    const QStringList resources = PackResources();
    if (!QFile::exists(resources.first())) {
        // Without the pack the built-in commands serve alone.
        console->displayPrompt();
        return;
    }
    // The pack sources its help files from its own folder; the copies live
    // only while the pack loads.
    const QString name = AppEdition::Current() == AppEdition::Kernwell ? QStringLiteral("ZarnithCoreInsertion")
                                                                        : QStringLiteral("ZarnithDruneClient");
    QTemporaryDir folder(QDir::tempPath() + QLatin1Char('/') + name + QStringLiteral("XXXXXX"));
    for (const QString& resource : resources) {
        const QString target = folder.path() + QLatin1Char('/') + resource.section(QLatin1Char('/'), -1);
        QFile::copy(resource, target);
    }
    console->SourceFile(folder.path() + QStringLiteral("/ZarnithTclPack.tcl"), false, true);
    console->ClearHistory();
}

void TclConsoleWidget::SetCommandHandler(QObject* rootContext)
{
    TclInterp* interp = console->Interp();
    interp->SetCommandHandler(rootContext);
    if (TclInterpThread* worker = interp->Worker())
        worker->SetHistory(&console->History());
    connect(interp, &TclInterp::MessageChannel, console, &QConsole::MessageChannel, Qt::UniqueConnection);
}

bool TclConsoleWidget::SourceFile(const QString& path, bool echo, bool showPrompt)
{
    return console->SourceFile(path, echo, showPrompt);
}
