#include "VivadoStandin.h"

#include "common/AppKeys.h"
#include "common/AppPersistentSettings.h"
#include "common/ZarSaveFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace {

// A text in single quotes for the shell.
QString ShellQuoted(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

}  // namespace

VivadoStandinFolder::VivadoStandinFolder(const QString& folderPath) : folder(folderPath)
{
    if (!QDir().mkpath(folder))
        return;
    QFile launcher(Launcher());
    if (!launcher.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    const QString script =
        QStringLiteral("#!/bin/sh\n"
                       "# Starts the stand-in Vivado on this folder's design.\n"
                       "ZAR_VIVADO_DESIGN=%1\n"
                       "export ZAR_VIVADO_DESIGN\n"
                       "exec tclsh %2 \"$@\"\n")
            .arg(ShellQuoted(DesignFile()), ShellQuoted(SourceFolder() + QStringLiteral("/vivado.tcl")));
    launcher.write(script.toLocal8Bit());
    launcher.close();
    launcher.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    valid = QFile::copy(SourceFolder() + QStringLiteral("/demo-design.tcl"), DesignFile()) ||
            QFile::exists(DesignFile());
}

QString VivadoStandinFolder::SourceFolder()
{
    return QStringLiteral(ZAR_VIVADO_STANDIN_DIR);
}

bool VivadoStandinFolder::WriteDesign(const QString& text) const
{
    return ZarSaveFile::WriteWhole(DesignFile(), text.toUtf8());
}

void VivadoStandinFolder::UseAsVivadoPath() const
{
    AppPersistentSettings settings;
    settings.setValue(AppKey::VivadoPath, folder);
}

VivadoStandinApp::VivadoStandinApp()
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

VivadoStandinApp::~VivadoStandinApp()
{
    Kill();
}

bool VivadoStandinApp::Start(const VivadoStandinFolder& folder, quint16 programPort, bool autoLink, int timeoutMs)
{
    QStringList arguments{QStringLiteral("-mode"),         QStringLiteral("gui"),
                          QStringLiteral("-tclargs"),      QStringLiteral("-program_port"),
                          QString::number(programPort),    QStringLiteral("-listen_port"),
                          QString::number(listenPort)};
    if (autoLink)
        arguments << QStringLiteral("-auto_link");
    process.start(folder.Launcher(), arguments);
    if (!process.waitForStarted(timeoutMs))
        return false;
    const QStringList ports = WaitForEvent(QStringLiteral("standin ports"), timeoutMs).split(QLatin1Char(' '));
    if (ports.size() != 4)
        return false;
    datagramPort = quint16(ports.at(2).toUInt());
    commandPort = quint16(ports.at(3).toUInt());
    return datagramPort != 0 && commandPort != 0;
}

void VivadoStandinApp::Kill()
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    process.waitForFinished(10000);
}

void VivadoStandinApp::Press(const QString& button)
{
    process.write((button + QLatin1Char('\n')).toUtf8());
    process.waitForBytesWritten(1000);
}

void VivadoStandinApp::ReadEvents()
{
    partial += process.readAllStandardOutput();
    int end;
    while ((end = partial.indexOf('\n')) >= 0) {
        events.append(QString::fromUtf8(partial.left(end)).trimmed());
        partial.remove(0, end + 1);
    }
}

QString VivadoStandinApp::WaitForEvent(const QString& prefix, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        ReadEvents();
        for (; taken < events.size(); ++taken) {
            if (events.at(taken).startsWith(prefix))
                return events.at(taken++);
        }
        if (timer.elapsed() > timeoutMs || process.state() == QProcess::NotRunning)
            return QString();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        process.waitForReadyRead(5);
    }
}

QStringList VivadoStandinApp::Events()
{
    ReadEvents();
    return events;
}
