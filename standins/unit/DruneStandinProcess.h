// Runs the stand-in capture unit as a real process on loopback, with ports
// that the system chooses, for tests and demos: writes its configuration,
// starts it, reads the ports it reports and stops it again.
#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>

class DruneStandinProcess
{
public:
    // storageFolder becomes the unit's storage; files placed in its "home"
    // sub-folder are the unit's "HOME/..." files.
    explicit DruneStandinProcess(const QString& storageFolder);
    ~DruneStandinProcess();

    // A unit with one card on 127.0.0.1, no users and no sessions.
    static QJsonObject DefaultConfig();
    // A user entry; the password goes in as its SHA-512 digest.
    static QJsonObject User(const QString& userName, const QString& password, int role = 0);
    static QString ProgramPath();

    // Written to the configuration file when the process starts.
    QJsonObject config = DefaultConfig();
    // When above 0, the process starts with this many file descriptors at
    // most (soft and hard limit), as a unit short of them would run.
    int openFileLimit = 0;
    // When above 0, the unit's writes past that many bytes of a file fail
    // (its limit of file size), as on a full quota.
    qint64 fileSizeLimit = 0;
    // The loopback address the unit serves on ("127.0.0.1" or "::1").
    QString address = QStringLiteral("127.0.0.1");
    // The management port to serve on; 0: one the system chooses. (Units
    // on two addresses with one port number, as real units all serve 5000.)
    quint16 wantedDmtPort = 0;

    // Call it from a thread that outlives the unit: the unit ends with the
    // thread that started it.
    bool Start(int timeoutMs = 30000);
    // Ends the process at once (as a power cut would), and waits for it.
    void Kill();
    // Asks the process to end and waits for it.
    bool Stop(int timeoutMs = 10000);
    // Stops the process where it stands without ending it, as a unit that
    // no longer answers (returning once the system shows it stopped), and
    // lets it go on again. Only Resume lets it go on: the unit runs in a
    // process group of its own, out of the job control of the group that
    // started the test.
    bool Pause();
    bool Resume();
    bool IsRunning() const;
    bool WaitForExit(int timeoutMs);
    qint64 ProcessId() const { return process.processId(); }

    quint16 DmtPort() const { return dmtPort; }
    quint16 KhPort() const { return khPort; }
    quint16 DiscoveryPort() const { return discoveryPort; }
    QString StorageFolder() const { return storage; }
    QString HomeFolder() const { return storage + QStringLiteral("/home"); }
    // The unit's log, which it writes line by line.
    QString LogFile() const { return storage + QStringLiteral("/log/DruneStandin.log"); }
    // What the process printed so far, for failure messages.
    QString Output();

private:
    // Starts the unit in a process group of its own, ending with the
    // thread that started it (see the .cpp).
    class UnitProcess : public QProcess
    {
    protected:
        void setupChildProcess() override;
    };

    UnitProcess process;
    QString storage;
    QString output;
    quint16 dmtPort = 0;
    quint16 khPort = 0;
    quint16 discoveryPort = 0;
};
