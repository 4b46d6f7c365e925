// Asks the maker's web site for the newest release of this program, compares
// it with the running one and tells the user in a dialog, in a log line or
// not at all, following the reminder chosen in that dialog. The download and
// the parsing run on a worker thread; the decision and the dialog on the GUI
// thread. A check deletes itself once it has reported and its thread has
// ended; the thread is never ended by force.
#pragma once

#include "common/ZarRes.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QThread>

class QSettings;

// Limits and trust of one download. The connect limit covers the TLS
// handshake; the total limit ends a transfer that stalls.
struct VersionDownloadOptions
{
    long connectTimeoutMs = 15000;
    long totalTimeoutMs = 60000;
    // A PEM file of certificates to trust instead of the system's store;
    // empty for the system's store. Verification always stays on.
    QString caFile;
};

// The version file's address and download options. The shipped program has
// one fixed address; tests point the check at a server of their own with
// the environment variables ZAR_TEST_VERSION_URL (an https address),
// ZAR_TEST_VERSION_CA (the certificate to trust) and
// ZAR_TEST_VERSION_TIMEOUT_MS (both limits).
QString VersionFileAddress();
VersionDownloadOptions VersionDownloadDefaults();

// Fetches the URL (https only) into the file. A transfer failure, a time-out
// included, gives 0x80010803 with the library's code; the HTTP status is not
// examined. The library's verbose lines ("* Trying ...", the headers) go to
// trace when given, never to the terminal.
ZarRes VersionDownload(const QString& filePath, const QString& url);
ZarRes VersionDownload(const QString& filePath, const QString& url, const VersionDownloadOptions& options,
                       QString* trace = nullptr);

// Whether a published release and build are newer than the given ones (by
// default the running program's): the packed release is greater, or equal
// with a greater build. A release without exactly three parts packs to 0; a
// build that is no number counts as 0.
bool VersionIsNewer(const QString& release, const QString& build);
bool VersionIsNewer(const QString& release, const QString& build, quint32 ownRelease, quint32 ownBuild);

// Whether the release differs from the one recorded in
// "Version/Reminder/FromVersion" ("<release> Build <build>"); an absent or
// malformed record counts as different.
bool VersionNewToUser(QSettings& settings, const QString& release, const QString& build);

// "Version/Reminder/Interval": 0 always, 1 hour, 2 day, 3 week, 4 month; 3
// when absent.
unsigned VersionReminderInterval();
unsigned VersionReminderInterval(QSettings& settings);
// Whether the reminder interval has run out since "Version/Reminder/Last".
// The hourly rule compares the times of day only, so a reminder stored late
// in the evening is not due early the next morning.
bool VersionReminderDue();
bool VersionReminderDue(QSettings& settings, const QDateTime& now);
// The text stored in "Version/Reminder/Last" for a moment.
QString VersionReminderStamp(const QDateTime& moment);

class VersionCheckWorker : public QObject
{
    Q_OBJECT
public:
    VersionCheckWorker(bool* newerAvailable, bool* newToUser, QString* newestVersion, QString* newestBuild,
                       bool* reminderDue);
    ~VersionCheckWorker() override;

    // Read once Done was emitted.
    ZarRes Result() const { return result; }
    // The download's verbose lines, which a check that failed logs as a
    // Debug line before its warning.
    QString Trace() const { return trace; }

Q_SIGNALS:
    void Done();

public Q_SLOTS:
    void Run();

private:
    bool* newerAvailable;
    bool* newToUser;
    QString* newestVersion;
    QString* newestBuild;
    bool* reminderDue;
    ZarRes result;
    QString trace;
};

class VersionCheck : public QObject
{
    Q_OBJECT
public:
    explicit VersionCheck(QObject* parent = nullptr);
    ~VersionCheck() override;

    // Starts the check on its own thread and returns at once (the result is
    // always empty).
    ZarRes Start(bool showDialog);

Q_SIGNALS:
    void StartWorker();
    void Log(QString text, quint32 type, bool msgBox = false);

public Q_SLOTS:
    void WorkerDone();

private:
    void ShowDialog();
    void DeleteWhenDone();

    bool showDialog = false;
    bool newerAvailable = false;
    bool newToUser = false;
    QString newestVersion;
    QString newestBuild;
    bool reminderDue = false;
    // WorkerDone has run; the worker's thread has ended.
    bool reported = false;
    bool threadEnded = false;
    QThread thread;
    VersionCheckWorker* worker = nullptr;
};
