#include "ProgramStart.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString Variable(const QProcessEnvironment& environment, const char* name)
{
    return environment.value(QLatin1String(name));
}

// The platform variable as this process found it, while the display choice
// has replaced it for the application object.
bool platformReplaced = false;
bool platformWasSet = false;
QByteArray platformBefore;

}  // namespace

bool XDisplayOpens(const QString& name)
{
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    // Kept loaded: Qt's X platform loads the same library right after.
    void* library = ::dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (!library)
        return true;
    const auto connect = reinterpret_cast<Connect>(::dlsym(library, "xcb_connect"));
    const auto hasError = reinterpret_cast<HasError>(::dlsym(library, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<Disconnect>(::dlsym(library, "xcb_disconnect"));
    if (!connect || !hasError || !disconnect)
        return true;
    const QByteArray display = name.toLocal8Bit();
    // A failed connect gives an error object that disconnect accepts.
    void* connection = connect(display.constData(), nullptr);
    const bool opened = connection && hasError(connection) == 0;
    if (connection)
        disconnect(connection);
    return opened;
}

ProgramDisplay ChooseProgramDisplay(bool showsWindow, const QProcessEnvironment& environment,
                                    const DisplayProbe& opens)
{
    if (!showsWindow)
        return ProgramDisplay::Offscreen;
    const QString platform = Variable(environment, "QT_QPA_PLATFORM");
    const QString display = Variable(environment, "DISPLAY");
    const bool x = platform.isEmpty() || platform.startsWith(QLatin1String("xcb"));
    if (!x)
        return ProgramDisplay::AsGiven;
    if (display.isEmpty()) {
        // Qt's own choice when nothing names the platform.
        if (platform.isEmpty() && !Variable(environment, "WAYLAND_DISPLAY").isEmpty())
            return ProgramDisplay::AsGiven;
        return ProgramDisplay::Missing;
    }
    return !opens || opens(display) ? ProgramDisplay::AsGiven : ProgramDisplay::CannotOpen;
}

QStringList ProgramArguments(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromUtf8(argv[i]);
    return arguments;
}

bool StartShowsWindow(QCommandLineParser& parser, const QStringList& arguments, const QStringList& windowlessOptions)
{
    if (!parser.parse(arguments))
        return false;
    static const QStringList help{QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("help-all"),
                                  QStringLiteral("?")};
    for (const QString& name : parser.optionNames())
        if (help.contains(name) || windowlessOptions.contains(name))
            return false;
    return true;
}

QStringList IgnoredArgumentNotices(const QString& program, const QCommandLineParser& parser)
{
    QStringList notices;
    for (const QString& argument : parser.positionalArguments())
        notices << QStringLiteral("%1: argument '%2' is no option and is ignored (see --help).").arg(program, argument);
    return notices;
}

void SayOnErrorOutput(const QString& line)
{
    const QByteArray bytes = (line + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

bool SetUpProgramDisplay(ProgramDisplay display, const QString& program, const QString& hint)
{
    switch (display) {
    case ProgramDisplay::AsGiven:
        return true;
    case ProgramDisplay::Offscreen:
        if (!platformReplaced) {
            platformReplaced = true;
            platformWasSet = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
            platformBefore = qgetenv("QT_QPA_PLATFORM");
        }
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return true;
    case ProgramDisplay::Missing:
        SayOnErrorOutput(QStringLiteral("%1: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is "
                                        "set).\nSet one, or start without a window: %2")
                             .arg(program, hint));
        return false;
    case ProgramDisplay::CannotOpen:
        SayOnErrorOutput(QStringLiteral("%1: cannot open display %2.\nStart its server, name one that runs, or start "
                                        "without a window: %3")
                             .arg(program, qEnvironmentVariable("DISPLAY"), hint));
        return false;
    }
    return false;
}

void ProgramApplicationCreated()
{
    if (!platformReplaced)
        return;
    platformReplaced = false;
    if (platformWasSet)
        qputenv("QT_QPA_PLATFORM", platformBefore);
    else
        qunsetenv("QT_QPA_PLATFORM");
}

QStringList ProgramHomeFallbacks(const QProcessEnvironment& environment)
{
    if (!Variable(environment, "HOME").isEmpty())
        return {};
    QStringList fallbacks;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        if (Variable(environment, name).isEmpty())
            fallbacks << QLatin1String(name);
    return fallbacks;
}

namespace {

// Why nothing can be created below the folder: the first path on the way up
// that exists is no folder, or takes no new entries. Empty when it can.
QString WhyNotWritable(const QString& folder)
{
    QString path = QDir::cleanPath(folder);
    while (!path.isEmpty()) {
        struct stat info {};
        if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
            if (!S_ISDIR(info.st_mode))
                return QString::fromLocal8Bit(std::strerror(ENOTDIR));
            if (::access(QFile::encodeName(path).constData(), W_OK | X_OK) != 0)
                return QString::fromLocal8Bit(std::strerror(errno));
            return QString();
        }
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            break;
        path = parent;
    }
    return QString();
}

}  // namespace

QString UnwritableProgramHome(const QProcessEnvironment& environment, QString* why)
{
    const QString home = Variable(environment, "HOME");
    if (home.isEmpty())
        return QString();
    const QString config = Variable(environment, "XDG_CONFIG_HOME");
    const QString data = Variable(environment, "XDG_DATA_HOME");
    for (const QString& folder : {config.isEmpty() ? home + QStringLiteral("/.config") : config,
                                  data.isEmpty() ? home + QStringLiteral("/.local/share") : data}) {
        const QString reason = WhyNotWritable(folder);
        if (!reason.isEmpty()) {
            if (why)
                *why = reason;
            return folder;
        }
    }
    return QString();
}

void SetUpProgramHome(const QString& program)
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QStringList fallbacks = ProgramHomeFallbacks(environment);
    if (!fallbacks.isEmpty()) {
        // Removed when the process ends: what the run writes there is not
        // kept, and nothing lands at the root.
        // Without a temporary folder, a path below a file: nothing can be
        // created there, not even by root.
        static std::unique_ptr<QTemporaryDir> run;
        run = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zarnith-nohome-XXXXXX"));
        const QString root = run->isValid() ? run->path() : QStringLiteral("/dev/null/no-home");
        for (const QString& name : fallbacks) {
            // XDG_CONFIG_HOME in ".../config", and so on.
            const QString folder = root + QLatin1Char('/') + name.section(QLatin1Char('_'), 1, 1).toLower();
            QDir().mkpath(folder);
            qputenv(name.toLatin1().constData(), QFile::encodeName(folder));
        }
        // With XDG_CONFIG_HOME named, the settings are kept there; what goes
        // is the rest (the unit list, key maps, the IP cache).
        SayOnErrorOutput(QStringLiteral("%1: no HOME is set: %2 not kept after this run.")
                             .arg(program, fallbacks.contains(QLatin1String("XDG_CONFIG_HOME"))
                                               ? QStringLiteral("settings are")
                                               : QStringLiteral("per-user files are")));
        return;
    }
    QString why;
    const QString folder = UnwritableProgramHome(environment, &why);
    if (!folder.isEmpty())
        SayOnErrorOutput(QStringLiteral("%1: settings cannot be written to '%2' (%3): they are not kept after this run.")
                             .arg(program, folder, why));
}

void IgnoreFileSizeSignal()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

void SetUpProgramProcess()
{
    // The lowest free number is the one open() takes: each closed standard
    // descriptor in turn, as long as the ones below it are open.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            // A lower one was closed in between (another thread): move it.
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
    IgnoreFileSizeSignal();
}
