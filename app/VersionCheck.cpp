#include "VersionCheck.h"
#include "common/AppKeys.h"

#include "common/ZarMsgBox.h"

#include "app/VersionFile.h"
#include "app/VersionInfoDialog.h"
#include "common/AppEdition.h"
#include "common/AppPersistentSettings.h"
#include "common/MakerLinks.h"
#include "common/ZarHelpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <curl/curl.h>

#include <cstdio>

namespace {

constexpr quint32 CannotStore = 0x80010802u;
constexpr quint32 DownloadFailed = 0x80010803u;

const QString FromVersionKey = QStringLiteral("Version/Reminder/FromVersion");
const QString BuildSeparator = QStringLiteral(" Build ");
const QString StampSeparator = QStringLiteral(" - ");

size_t WriteToFile(char* data, size_t size, size_t count, void* file)
{
    return std::fwrite(data, size, count, static_cast<FILE*>(file)) * size;
}

// The library's verbose lines, as it would print them, kept for the log
// instead of the terminal; a transfer's worth is small, the cap only stops
// a server that sends endless headers.
constexpr int TraceCap = 16 * 1024;

int TraceToText(CURL*, curl_infotype type, char* data, size_t size, void* out)
{
    auto* trace = static_cast<QByteArray*>(out);
    const char* prefix = type == CURLINFO_TEXT         ? "* "
                         : type == CURLINFO_HEADER_IN  ? "< "
                         : type == CURLINFO_HEADER_OUT ? "> "
                                                       : nullptr;
    if (prefix && trace->size() < TraceCap)
        trace->append(prefix).append(data, int(qMin(size, size_t(TraceCap))));
    return 0;
}

void AddDownloadFailure(ZarRes& res, int curlCode)
{
    res.AddEntry(DownloadFailed, QStringLiteral("5. Failed to download versioning file (curl error %1).").arg(curlCode),
                 ZarRes::SevError);
}

quint32 BuildNumber(const QString& text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok);
    return ok ? value : 0;
}

}  // namespace

QString VersionFileAddress()
{
    const QString url = qEnvironmentVariable("ZAR_TEST_VERSION_URL");
    return url.isEmpty() ? QString::fromLatin1(MakerLinks::VersionFile) : url;
}

VersionDownloadOptions VersionDownloadDefaults()
{
    VersionDownloadOptions options;
    options.caFile = qEnvironmentVariable("ZAR_TEST_VERSION_CA");
    bool ok = false;
    const long limit = qEnvironmentVariable("ZAR_TEST_VERSION_TIMEOUT_MS").toLong(&ok);
    if (ok && limit > 0) {
        options.connectTimeoutMs = limit;
        options.totalTimeoutMs = limit;
    }
    return options;
}

ZarRes VersionDownload(const QString& filePath, const QString& url)
{
    return VersionDownload(filePath, url, VersionDownloadDefaults());
}

ZarRes VersionDownload(const QString& filePath, const QString& url, const VersionDownloadOptions& options,
                       QString* trace)
{
    ZarRes res;
    curl_global_init(CURL_GLOBAL_ALL);
    CURL* curl = curl_easy_init();
    if (!curl) {
        AddDownloadFailure(res, int(CURLE_FAILED_INIT));
        curl_global_cleanup();
        return res;
    }
    const QByteArray address = url.toUtf8();
    const QByteArray caFile = QFile::encodeName(options.caFile);
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    QByteArray verbose;
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, TraceToText);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &verbose);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToFile);
    // Only the encrypted protocol, and a stalled server must not hold the
    // thread: the version file is small.
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
#else
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTPS));
#endif
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (!caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());

    // A file that cannot be opened leaves it empty, which the reading step
    // then reports.
    if (FILE* file = std::fopen(QFile::encodeName(filePath).constData(), "wb")) {
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
        const CURLcode code = curl_easy_perform(curl);
        if (code != CURLE_OK)
            AddDownloadFailure(res, int(code));
        std::fclose(file);
    }
    curl_easy_cleanup(curl);
    curl_global_cleanup();
    if (trace)
        *trace = QString::fromUtf8(verbose.replace('\r', QByteArray())).trimmed();
    return res;
}

bool VersionIsNewer(const QString& release, const QString& build)
{
    return VersionIsNewer(release, build, VersionToNumber(AppVersionText()), AppBuildNumber);
}

bool VersionIsNewer(const QString& release, const QString& build, quint32 ownRelease, quint32 ownBuild)
{
    const quint32 packed = VersionToNumber(release);
    return packed > ownRelease || (packed == ownRelease && BuildNumber(build) > ownBuild);
}

bool VersionNewToUser(QSettings& settings, const QString& release, const QString& build)
{
    if (!settings.contains(FromVersionKey))
        return true;
    const QStringList parts = settings.value(FromVersionKey).toString().split(BuildSeparator);
    if (parts.size() != 2)
        return true;
    return VersionToNumber(parts.at(0)) != VersionToNumber(release) ||
           BuildNumber(parts.at(1)) != BuildNumber(build);
}

unsigned VersionReminderInterval()
{
    AppPersistentSettings settings;
    return VersionReminderInterval(settings);
}

unsigned VersionReminderInterval(QSettings& settings)
{
    return settings.value(AppKey::VersionReminderInterval, 3u).toUInt();
}

bool VersionReminderDue()
{
    AppPersistentSettings settings;
    return VersionReminderDue(settings, QDateTime::currentDateTime());
}

bool VersionReminderDue(QSettings& settings, const QDateTime& now)
{
    if (!settings.contains(AppKey::VersionReminderLast))
        return true;
    const QStringList parts = settings.value(AppKey::VersionReminderLast).toString().split(StampSeparator);
    if (parts.size() != 2)
        return true;
    const QDate date = QDate::fromString(parts.at(0), QStringLiteral("d MMM yyyy"));
    const QTime time = QTime::fromString(parts.at(1), QStringLiteral("hh:mm:ss"));
    const qint64 days = date.daysTo(now.date());
    const int secs = time.secsTo(now.time());
    switch (VersionReminderInterval(settings)) {
    case 1:
        return secs / 3600 > 1;
    case 2:
        return days > 0;
    case 3:
        return days > 6;
    case 4:
        return days >= 30;
    default:
        return true;
    }
}

QString VersionReminderStamp(const QDateTime& moment)
{
    return moment.date().toString(QStringLiteral("dd MMM yyyy")) + StampSeparator +
           moment.time().toString(QStringLiteral("hh:mm:ss"));
}

VersionCheckWorker::VersionCheckWorker(bool* newerAvailable, bool* newToUser, QString* newestVersion,
                                       QString* newestBuild, bool* reminderDue)
    : newerAvailable(newerAvailable),
      newToUser(newToUser),
      newestVersion(newestVersion),
      newestBuild(newestBuild),
      reminderDue(reminderDue)
{
}

VersionCheckWorker::~VersionCheckWorker() = default;

void VersionCheckWorker::Run()
{
    result = ZarRes();
    trace.clear();
    AppPersistentSettings settings;

    const QString name = AppEdition::Current() == AppEdition::DruneClient ? QStringLiteral("ZarnithDruneClient")
                                                                            : QStringLiteral("ZarnithCoreInsertion");
    QTemporaryFile file(QDir::tempPath() + QLatin1Char('/') + name);
    if (!file.open())
        result.AddMessage(CannotStore, ZarRes::SevError);

    VersionFileReader reader;
    if (!result.HasError())
        result.AddMessages(
            VersionDownload(file.fileName(), VersionFileAddress(), VersionDownloadDefaults(), &trace));
    if (!result.HasError())
        result.AddMessage(reader.Read(file.fileName()), ZarRes::SevError);
    file.close();

    if (!result.HasError()) {
        const OsInfo os;
        VersionLookup(reader.Root())
            .Find(AppEdition::Vendor().toLower(), os.kernelType, os.productType, os.productVersion, newestVersion,
                  newestBuild);
        *newerAvailable = VersionIsNewer(*newestVersion, *newestBuild);
    }
    if (!result.HasError() && *newerAvailable) {
        *newToUser = VersionNewToUser(settings, *newestVersion, *newestBuild);
        if (*newToUser)
            settings.setValue(FromVersionKey, *newestVersion + BuildSeparator + *newestBuild);
    }
    if (!result.HasError())
        *reminderDue = VersionReminderDue(settings, QDateTime::currentDateTime());
    Q_EMIT Done();
}

VersionCheck::VersionCheck(QObject* parent) : QObject(parent) {}

VersionCheck::~VersionCheck()
{
    // Normally the thread has ended already; a check torn down early waits
    // for its download, which its time limits bound.
    thread.quit();
    thread.wait();
    delete worker;
}

ZarRes VersionCheck::Start(bool showDialog)
{
    this->showDialog = showDialog;
    thread.setObjectName(QStringLiteral("VersionCheckThread"));
    worker = new VersionCheckWorker(&newerAvailable, &newToUser, &newestVersion, &newestBuild, &reminderDue);
    worker->moveToThread(&thread);
    connect(this, &VersionCheck::StartWorker, worker, &VersionCheckWorker::Run);
    connect(worker, &VersionCheckWorker::Done, this, &VersionCheck::WorkerDone);
    connect(&thread, &QThread::finished, this, [this] {
        threadEnded = true;
        DeleteWhenDone();
    });
    thread.start(QThread::InheritPriority);
    Q_EMIT StartWorker();
    return ZarRes();
}

void VersionCheck::WorkerDone()
{
    ZarRes res = worker->Result();
    // What the transfer went through tells why a check failed; a check
    // that worked leaves the log as it was.
    if (res.HasError() && !worker->Trace().isEmpty())
        Q_EMIT Log(worker->Trace(), quint32(ZarLog::Debug), false);
    if (res.HasError())
        Q_EMIT Log(res.MessagesText(true), quint32(ZarLog::Warning), false);

    // Unattended runs (shell, headless, Python API) switch boxes off; a modal
    // dialog there would wait for a user who is not there.
    const bool mayShow = ZarMsgBox::guiEnabled();
    if (showDialog && mayShow) {
        ShowDialog();
    } else if (newerAvailable) {
        if ((newToUser || reminderDue) && mayShow)
            ShowDialog();
        else
            Q_EMIT Log(QStringLiteral("New %1 version %2 (Build %3) available for download.")
                           .arg(AppEdition::Title(), newestVersion, newestBuild),
                       quint32(ZarLog::Warning), false);
    }

    // The worker still closes its settings and its temporary file after it
    // reported, which a busy machine can draw out: its thread is left to
    // end by itself (a thread ended by force dies wherever it is, and takes
    // the program with it), and the check goes once both are over.
    thread.quit();
    reported = true;
    DeleteWhenDone();
}

void VersionCheck::DeleteWhenDone()
{
    // Not from inside the dialog's own event loop, while WorkerDone is
    // still running: only once WorkerDone has returned.
    if (reported && threadEnded)
        deleteLater();
}

void VersionCheck::ShowDialog()
{
    VersionInfoDialog dialog;
    dialog.SetUpToDate(!newerAvailable);
    dialog.SetCurrentVersion(AppVersionText());
    dialog.SetCurrentBuild(AppBuildText());
    dialog.SetNewestVersion(newestVersion);
    dialog.SetNewestBuild(newestBuild.isEmpty() ? QString() : QStringLiteral("Build %1").arg(newestBuild));
    dialog.exec();
}
