// The stand-in Vivado for tests and demonstrations (a tclsh program, see
// vivado.tcl and the README): a folder that plays a Vivado installation, and
// the user's own Vivado with the Vivado-side application as a process.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

class VivadoStandinFolder
{
public:
    // Makes the folder with a vivado.bat that starts the stand-in on the
    // folder's design file (the demonstration design until one is written).
    explicit VivadoStandinFolder(const QString& folder);

    // The stand-in's own folder in the source tree.
    static QString SourceFolder();

    QString Folder() const { return folder; }
    QString Launcher() const { return folder + QStringLiteral("/vivado.bat"); }
    QString DesignFile() const { return folder + QStringLiteral("/design.tcl"); }
    bool IsValid() const { return valid; }

    // The design file's text: a Tcl dict (see lib/design.tcl).
    bool WriteDesign(const QString& text) const;
    // Points the setting "Vivado/Path" at this folder.
    void UseAsVivadoPath() const;

private:
    QString folder;
    bool valid = false;
};

// The user's Vivado with the Vivado-side application running in it. It
// speaks to the program's datagram port on 127.0.0.1 and serves its command
// channel on loopback; the test presses its buttons and reads what it saw.
class VivadoStandinApp
{
public:
    VivadoStandinApp();
    ~VivadoStandinApp();

    // Starts it from the folder's launcher; programPort is where the program
    // receives datagrams; with autoLink it links to the first announcement.
    bool Start(const VivadoStandinFolder& folder, quint16 programPort, bool autoLink, int timeoutMs = 30000);
    // Where it receives the program's datagrams, set before Start: the port
    // the program sends to (a main window's, ZAR_TEST_VIVADO_PORTS in
    // tests); 0, the default, lets the system choose one.
    void SetListenPort(quint16 port) { listenPort = port; }
    // Ends it at once, and waits for it.
    void Kill();

    bool IsRunning() const { return process.state() != QProcess::NotRunning; }
    qint64 ProcessId() const { return process.processId(); }

    // Where it receives the program's datagrams, and its command channel.
    quint16 DatagramPort() const { return datagramPort; }
    quint16 CommandPort() const { return commandPort; }

    // A button press: "query", "link <pid> <address>", "raise ...", "drop".
    void Press(const QString& button);
    // Waits (running the event loop) for an event line that starts with the
    // prefix and comes after the ones already taken; the line, or empty.
    QString WaitForEvent(const QString& prefix, int timeoutMs = 10000);
    // Every event line so far.
    QStringList Events();

private:
    void ReadEvents();

    QProcess process;
    QStringList events;
    int taken = 0;
    QByteArray partial;
    quint16 listenPort = 0;
    quint16 datagramPort = 0;
    quint16 commandPort = 0;
};
