#include "TclConsoleWidget.h"

#include "QConsole.h"
#include "TclInterp.h"

#include "common/AppEdition.h"

#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QStyle>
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

// The text as one Tcl word of plain ASCII: letters and digits as they are,
// every other character backslashed, control and non-ASCII characters as
// escapes. So the help texts (UTF-8) read the same whatever the encoding
// the console hands its commands to Tcl in.
QString PackTextWord(const QString& text)
{
    QString word;
    word.reserve(text.size() + text.size() / 4);
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\n')
            word += QLatin1String("\\n");
        else if (u == '\t')
            word += QLatin1String("\\t");
        else if (u < 0x20 || u >= 0x7f)
            word += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
        else if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
            word += c;
        else
            word += QLatin1Char('\\') + c;
    }
    return word.isEmpty() ? QStringLiteral("{}") : word;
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
    QStringList texts;
    for (const QString& resource : PackResources()) {
        QFile file(resource);
        if (!file.open(QIODevice::ReadOnly)) {
            // Without the pack the built-in commands serve alone.
            console->displayPrompt();
            return;
        }
        // Line ends as source would read them.
        texts << QString::fromUtf8(file.readAll()).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    }
    // The pack is evaluated from the program's own copy: a file written
    // for it could fail (a full disk, a size limit, no temporary folder)
    // and take every procedure with it.
    const QString script = texts.at(0) + QLatin1Char('\n') + texts.at(1) + QStringLiteral("\npopulatehelptext ") +
                           PackTextWord(texts.at(2)) + QLatin1Char('\n');
    console->RunScript(script, true);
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
