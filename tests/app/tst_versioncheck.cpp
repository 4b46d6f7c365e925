#include "ZarTest.h"

#include "StreamCapture.h"
#include <QScopeGuard>
#include "common/ZarMsgBox.h"
#include "TlsTestServer.h"
#include "WidgetLook.h"

#include "app/VersionCheck.h"
#include "app/VersionFile.h"
#include "app/VersionInfoDialog.h"
#include "common/AppEdition.h"
#include "common/AppPersistentSettings.h"
#include "common/MakerLinks.h"
#include "common/ZarHelpers.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLockFile>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent>

namespace {

QString PlainText(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

QString WriteFile(const QString& name, const QByteArray& content)
{
    const QString path = QDir(ZarTest::ScratchDir()).filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(content);
    return path;
}

// What a version dialog showed when it opened; it is closed at once.
struct ShownDialog
{
    QString current;
    QString newest;
    QString status;
    QString statusHtml;
};

class DialogCatcher : public QObject
{
public:
    DialogCatcher()
    {
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, this, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<VersionInfoDialog*>(w);
                if (!dialog || !dialog->isVisible())
                    continue;
                auto text = [dialog](const char* name) {
                    return dialog->findChild<QLabel*>(QLatin1String(name))->text();
                };
                shown.append({text("currentVersionValue_label"), text("newVersionValue_label"),
                              PlainText(text("statusValue_label")), text("statusValue_label")});
                dialog->findChild<QPushButton*>(QStringLiteral("close_pushButton"))->click();
            }
        });
        timer.start();
    }
    QList<ShownDialog> shown;

private:
    QTimer timer;
};

// Takes the URLs the desktop services would open in a browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    UrlCatcher()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "Open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "Open");
    }
    ~UrlCatcher() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }
    QList<QUrl> urls;

public Q_SLOTS:
    void Open(const QUrl& url) { urls << url; }
};

struct LogLine
{
    QString text;
    quint32 type;
};

QByteArray VersionXml(const QByteArray& release, const QByteArray& build)
{
    return "<ZdVersion><Product Name=\"Zarnith\"><Vendor Name=\"xilinx\" Release=\"9.9.9\" Build=\"1\"/>"
           "<Vendor Name=\"amd\"><OS Release=\"" +
           release + "\" Build=\"" + build + "\"/></Vendor></Product></ZdVersion>";
}

}  // namespace

class VersionCheckTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QSslSocket::supportsSsl(), "Qt has no TLS support here");
        QString error;
        QVERIFY2(TlsTestServer::MakeCertificate(ZarTest::ScratchDir(), &certPath, &keyPath, &error),
                 qPrintable(error));
        qputenv("ZAR_TEST_VERSION_CA", QFile::encodeName(certPath));
    }
    void init()
    {
        AppPersistentSettings().clear();
        qputenv("ZAR_TEST_VERSION_URL", "https://127.0.0.1:1/ZdVersion.xml");
        qunsetenv("ZAR_TEST_VERSION_TIMEOUT_MS");
    }
    void cleanup()
    {
        ZarMsgBox::setGuiEnabled(true);
        if (AppEdition::Current() != AppEdition::Kernwell) {
            AppPersistentSettings().clear();
            AppEdition::Set(AppEdition::Kernwell);
        }
    }

    // The shipped program asks one fixed address over HTTPS and sends users
    // to an HTTPS download page.
    void shippedAddresses()
    {
        qunsetenv("ZAR_TEST_VERSION_URL");
        QCOMPARE(VersionFileAddress(), QString::fromLatin1(MakerLinks::VersionFile));
        const QUrl file(VersionFileAddress());
        QCOMPARE(file.scheme(), QStringLiteral("https"));
        QCOMPARE(file.path(), QStringLiteral("/files/download/ZdVersion.xml"));
        const QUrl page(QString::fromLatin1(MakerLinks::Downloads));
        QCOMPARE(page.scheme(), QStringLiteral("https"));
        QCOMPARE(page.path(), QStringLiteral("/support/downloads/"));
        qputenv("ZAR_TEST_VERSION_URL", "https://127.0.0.1:1/x.xml");
        QCOMPARE(VersionFileAddress(), QStringLiteral("https://127.0.0.1:1/x.xml"));
    }

    void newer_data()
    {
        QTest::addColumn<QString>("release");
        QTest::addColumn<QString>("build");
        QTest::addColumn<bool>("newer");
        QTest::newRow("same build") << "2.5.2" << "260930" << false;
        QTest::newRow("later build") << "2.5.2" << "260931" << true;
        QTest::newRow("earlier build") << "2.5.2" << "260929" << false;
        QTest::newRow("two parts") << "2.6" << "999999" << false;
        QTest::newRow("four parts") << "2.6.0.1" << "1" << false;
        QTest::newRow("later release") << "2.5.3" << "1" << true;
        QTest::newRow("later minor") << "2.6.0" << "" << true;
        QTest::newRow("earlier release") << "2.5.1" << "999999" << false;
        QTest::newRow("build no number") << "2.5.2" << "26093x" << false;
        QTest::newRow("empty") << "" << "" << false;
    }
    void newer()
    {
        QFETCH(QString, release);
        QFETCH(QString, build);
        QFETCH(bool, newer);
        QCOMPARE(VersionIsNewer(release, build), newer);
    }
    void packing()
    {
        QCOMPARE(VersionToNumber(QStringLiteral("2.6")), 0u);
        QCOMPARE(VersionToNumber(QStringLiteral("2.5.2")), 0x020502u);
        QCOMPARE(VersionToNumber(AppVersionText()), 132354u);
        QCOMPARE(AppBuildNumber, 260930u);
    }

    void lookup_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("release");
        QTest::addColumn<QString>("build");
        QTest::newRow("inherited from the vendor")
            << QByteArray("<V><Vendor Name=\"amd\" Release=\"2.6.0\" Build=\"7\"><OS/></Vendor></V>") << "2.6.0"
            << "7";
        QTest::newRow("vendor in capitals") << QByteArray(
            "<V><Vendor Name=\"AMD\" Release=\"2.6.0\" Build=\"7\"><OS/></Vendor></V>") << ""
                                            << "";
        QTest::newRow("OS never takes its parent's name")
            << QByteArray("<V><Vendor Name=\"amd\"><OS Kernel=\"linux\" Release=\"2.6.1\" Build=\"8\"/></Vendor></V>")
            << "2.6.1" << "8";
        QTest::newRow("exact system")
            << QByteArray("<V><Vendor Name=\"amd\" Release=\"1.0.0\" Build=\"1\">"
                          "<OS Name=\"windows\" Kernel=\"winnt\" Version=\"10\"/>"
                          "<OS Name=\"debian\" Kernel=\"linux\" Version=\"11\"/>"
                          "<OS Name=\"debian\" Kernel=\"linux\" Version=\"12\" Release=\"2.7.0\" Build=\"9\"/>"
                          "</Vendor></V>")
            << "2.7.0" << "9";
        QTest::newRow("case-sensitive kernel") << QByteArray(
            "<V><Vendor Name=\"amd\"><OS Kernel=\"Linux\" Release=\"2.6.0\" Build=\"7\"/></Vendor></V>") << ""
                                               << "";
        QTest::newRow("release only, then both")
            << QByteArray("<V><Vendor Name=\"amd\"><OS Release=\"2.6.0\"/><OS Release=\"2.6.2\" Build=\"5\"/>"
                          "<OS Release=\"2.9.0\" Build=\"6\"/></Vendor></V>")
            << "2.6.2" << "5";
        QTest::newRow("vendor holds past its element")
            << QByteArray("<V><Vendor Name=\"amd\"/><Group><OS Release=\"2.6.3\" Build=\"4\"/></Group></V>") << "2.6.3"
            << "4";
        QTest::newRow("a later vendor takes over")
            << QByteArray("<V><Vendor Name=\"amd\"/><Vendor Name=\"other\"/><OS Release=\"2.6.3\" Build=\"4\"/></V>")
            << "" << "";
        QTest::newRow("attributes on the root") << QByteArray(
            "<V Release=\"3.0.0\" Build=\"2\"><Vendor Name=\"amd\"><OS Name=\"debian\"/></Vendor></V>") << "3.0.0"
                                                << "2";
        QTest::newRow("no OS") << QByteArray("<V><Vendor Name=\"amd\" Release=\"2.6.0\" Build=\"7\"/></V>") << ""
                               << "";
    }
    void lookup()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, release);
        QFETCH(QString, build);
        VersionFileReader reader;
        QCOMPARE(reader.Read(WriteFile("lookup.xml", xml)), 0u);
        QString version = "stale", number = "stale";
        VersionLookup(reader.Root()).Find("amd", "linux", "debian", "12", &version, &number);
        QCOMPARE(version, release);
        QCOMPARE(number, build);
    }

    void treeInheritance()
    {
        VersionFileReader reader;
        QCOMPARE(reader.Read(WriteFile("tree.xml", "<Root Name=\"r\" Other=\"x\">text<Vendor Name=\"amd\" "
                                                   "Release=\"1.2.3\"><!-- c --><OS Kernel=\"k\"/></Vendor></Root>")),
                 0u);
        const VersionTreeNode& root = reader.Root();
        QCOMPARE(root.Item()->ItemType, QStringLiteral("Root"));
        QCOMPARE(root.Children().size(), 1);
        const VersionTreeNode* vendor = root.Children().first();
        QCOMPARE(vendor->Item()->Name, QStringLiteral("amd"));
        QCOMPARE(vendor->Children().size(), 1);
        const VersionItem* os = vendor->Children().first()->Item();
        QCOMPARE(os->ItemType, QStringLiteral("OS"));
        QCOMPARE(os->Name, QString());
        QCOMPARE(os->Kernel, QStringLiteral("k"));
        QCOMPARE(os->Release, QStringLiteral("1.2.3"));

        // Reading again replaces the tree.
        QCOMPARE(reader.Read(WriteFile("tree.xml", "<Other/>")), 0u);
        QCOMPARE(reader.Root().Item()->ItemType, QStringLiteral("Other"));
        QVERIFY(reader.Root().Children().isEmpty());
    }

    void unreadableFiles()
    {
        VersionFileReader reader;
        QCOMPARE(reader.Read(QDir(ZarTest::ScratchDir()).filePath("absent.xml")), 0x80010801u);
        QCOMPARE(reader.Read(WriteFile("empty.xml", "")), 0x80010804u);
        QCOMPARE(reader.Read(WriteFile("html.xml", "<html><body>Not found</body>")), 0x80010804u);
        // The published file comes from the network: one nested 30,000 deep
        // is refused before the tree is built (one call per level).
        QCOMPARE(reader.Read(WriteFile("deep.xml", "<V>" + QByteArray("<Vendor>").repeated(30000))), 0x80010804u);
    }

    void newToUser_data()
    {
        QTest::addColumn<QVariant>("recorded");
        QTest::addColumn<bool>("isNew");
        QTest::newRow("absent") << QVariant() << true;
        QTest::newRow("same") << QVariant("2.6.0 Build 7") << false;
        QTest::newRow("same, written apart") << QVariant("2.06.0 Build 07") << false;
        QTest::newRow("other build") << QVariant("2.6.0 Build 6") << true;
        QTest::newRow("other release") << QVariant("2.5.9 Build 7") << true;
        QTest::newRow("no build part") << QVariant("2.6.0") << true;
        QTest::newRow("three parts") << QVariant("2.6.0 Build 7 Build 7") << true;
    }
    void newToUser()
    {
        QFETCH(QVariant, recorded);
        QFETCH(bool, isNew);
        AppPersistentSettings settings;
        if (recorded.isValid())
            settings.setValue("Version/Reminder/FromVersion", recorded);
        QCOMPARE(VersionNewToUser(settings, "2.6.0", "7"), isNew);
    }

    void reminder_data()
    {
        QTest::addColumn<QVariant>("interval");
        QTest::addColumn<QVariant>("last");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("due");
        const QDateTime morning(QDate(2026, 3, 10), QTime(1, 0, 0));
        const QDateTime noon(QDate(2026, 3, 10), QTime(12, 0, 0));
        QTest::newRow("never reminded") << QVariant(1) << QVariant() << noon << true;
        QTest::newRow("malformed") << QVariant(3) << QVariant("10 Mar 2026 12:00:00") << noon << true;
        QTest::newRow("hourly, over midnight")
            << QVariant(1) << QVariant("09 Mar 2026 - 23:00:00") << morning << false;
        QTest::newRow("hourly, two hours") << QVariant(1) << QVariant("10 Mar 2026 - 10:00:00") << noon << true;
        QTest::newRow("hourly, just under") << QVariant(1) << QVariant("10 Mar 2026 - 10:00:01") << noon << false;
        QTest::newRow("daily, today") << QVariant(2) << QVariant("10 Mar 2026 - 00:00:00") << noon << false;
        QTest::newRow("daily, yesterday") << QVariant(2) << QVariant("09 Mar 2026 - 23:59:59") << morning << true;
        QTest::newRow("weekly by default, 6 days") << QVariant() << QVariant("04 Mar 2026 - 12:00:00") << noon
                                                   << false;
        QTest::newRow("weekly, 7 days") << QVariant(3) << QVariant("03 Mar 2026 - 12:00:00") << noon << true;
        QTest::newRow("monthly, 29 days") << QVariant(4) << QVariant("09 Feb 2026 - 12:00:00") << noon << false;
        QTest::newRow("monthly, 30 days") << QVariant(4) << QVariant("08 Feb 2026 - 12:00:00") << noon << true;
        QTest::newRow("always") << QVariant(0) << QVariant("10 Mar 2026 - 12:00:00") << noon << true;
        QTest::newRow("unknown interval") << QVariant(9) << QVariant("10 Mar 2026 - 12:00:00") << noon << true;
    }
    void reminder()
    {
        QFETCH(QVariant, interval);
        QFETCH(QVariant, last);
        QFETCH(QDateTime, now);
        QFETCH(bool, due);
        AppPersistentSettings settings;
        if (interval.isValid())
            settings.setValue("Version/Reminder/Interval", interval);
        if (last.isValid())
            settings.setValue("Version/Reminder/Last", last);
        QCOMPARE(VersionReminderDue(settings, now), due);
    }
    void reminderStamp()
    {
        const QDateTime moment(QDate(2026, 3, 5), QTime(23, 4, 5));
        QCOMPARE(VersionReminderStamp(moment), QStringLiteral("05 Mar 2026 - 23:04:05"));
        QCOMPARE(VersionReminderInterval(), 3u);
    }

    void dialogForm()
    {
        VersionInfoDialog dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("VersionInfoDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Software Updates"));
        auto* combo = dialog.findChild<QComboBox*>("reminder_comboBox");
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        QCOMPARE(items, (QStringList{"always", "1 hour", "1 day", "1 week", "1 month"}));
        // An absent interval shows and stores a week.
        QCOMPARE(combo->currentIndex(), 3);
        QCOMPARE(AppPersistentSettings().value("Version/Reminder/Interval").toUInt(), 3u);
        combo->setCurrentIndex(1);
        QCOMPARE(AppPersistentSettings().value("Version/Reminder/Interval").toUInt(), 1u);
        combo->setCurrentIndex(0);
        QCOMPARE(AppPersistentSettings().value("Version/Reminder/Interval").toUInt(), 0u);
        QCOMPARE(dialog.findChild<QLabel*>("newVersionValue_label")->text(), QStringLiteral("-"));
        QVERIFY(!dialog.findChild<QLabel*>("icon_label")->pixmap(Qt::ReturnByValue).isNull());

        AppPersistentSettings().setValue("Version/Reminder/Interval", 2);
        VersionInfoDialog second;
        QCOMPARE(second.findChild<QComboBox*>("reminder_comboBox")->currentIndex(), 2);

        // Never shown: the reminder time stays as it was.
        QVERIFY(!AppPersistentSettings().contains("Version/Reminder/Last"));
    }

    void dialogValues_data()
    {
        QTest::addColumn<QString>("newest");
        QTest::addColumn<QString>("newestBuild");
        QTest::addColumn<bool>("upToDate");
        QTest::addColumn<QString>("shownNewest");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("colour");
        QTest::newRow("unknown") << "" << "" << true << "???" << "Unable to retrieve version information."
                                 << "#FF5555";
        QTest::newRow("up to date") << "2.5.2" << "Build 260930" << true << "2.5.2 (Build 260930)" << "Up to date."
                                    << "#12DB12";
        QTest::newRow("newer") << "2.6.0" << "Build 7" << false << "2.6.0 (Build 7)" << "New version available."
                               << "#87CDDE";
        QTest::newRow("newer, no build") << "2.6.0" << "" << false << "2.6.0" << "New version available."
                                         << "#87CDDE";
    }
    void dialogValues()
    {
        QFETCH(QString, newest);
        QFETCH(QString, newestBuild);
        QFETCH(bool, upToDate);
        QFETCH(QString, shownNewest);
        QFETCH(QString, status);
        QFETCH(QString, colour);
        DialogCatcher catcher;
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        {
            VersionInfoDialog dialog;
            dialog.SetCurrentVersion(AppVersionText());
            dialog.SetCurrentBuild(AppBuildText());
            dialog.SetNewestVersion(newest);
            dialog.SetNewestBuild(newestBuild);
            dialog.SetUpToDate(upToDate);
            QTimer::singleShot(0, &dialog, [&] {
                QVERIFY2(WidgetLook::Clipped(&dialog).isEmpty(), qPrintable(WidgetLook::Clipped(&dialog).join('\n')));
                WidgetLook::Snapshot(&dialog, QStringLiteral("VersionInfoDialog-") + QTest::currentDataTag());
            });
            dialog.exec();
        }
        QCOMPARE(catcher.shown.size(), 1);
        const ShownDialog& shown = catcher.shown.first();
        QCOMPARE(shown.current, QStringLiteral("2.5.2 (Build 260930)"));
        QCOMPARE(shown.newest, shownNewest);
        QCOMPARE(shown.status, status);
        QVERIFY(shown.statusHtml.contains(colour));
        // Closing records when the user was told.
        const QString last = AppPersistentSettings().value("Version/Reminder/Last").toString();
        const QStringList parts = last.split(" - ");
        QCOMPARE(parts.size(), 2);
        const QDateTime stored(QDate::fromString(parts.at(0), "d MMM yyyy"), QTime::fromString(parts.at(1), "hh:mm:ss"));
        QVERIFY2(stored >= before && stored <= QDateTime::currentDateTime(), qPrintable(last));
    }

    void downloadPageOverHttps()
    {
        UrlCatcher urls;
        VersionInfoDialog dialog;
        auto* link = dialog.findChild<QLabel*>("downloadLink_label");
        QCOMPARE(PlainText(link->text()), QStringLiteral("here"));
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        QTest::mousePress(link, Qt::LeftButton);
        QTest::mouseRelease(link, Qt::LeftButton);
        QCOMPARE(urls.urls, QList<QUrl>{QUrl(QString::fromLatin1(MakerLinks::Downloads))});
    }

    void download_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<int>("curlCode");  // 0: success
        QTest::newRow("served") << int(TlsTestServer::Answer) << true << "https" << 0;
        QTest::newRow("untrusted certificate") << int(TlsTestServer::Answer) << false << "https" << 60;
        QTest::newRow("plain http refused") << int(TlsTestServer::Answer) << true << "http" << 1;
        QTest::newRow("stalled before TLS") << int(TlsTestServer::Silent) << true << "https" << 28;
        QTest::newRow("stalled after the request") << int(TlsTestServer::NoResponse) << true << "https" << 28;
    }
    void download()
    {
        QFETCH(int, mode);
        QFETCH(bool, trusted);
        QFETCH(QString, scheme);
        QFETCH(int, curlCode);
        TlsTestServer server;
        QVERIFY(server.Load(certPath, keyPath));
        QVERIFY(server.Listen());
        server.mode = TlsTestServer::Mode(mode);
        server.body = VersionXml("2.6.0", "7");

        VersionDownloadOptions options;
        options.connectTimeoutMs = 1500;
        options.totalTimeoutMs = 1500;
        if (trusted)
            options.caFile = certPath;
        QString url = server.Url();
        url.replace(QStringLiteral("https:"), scheme + QLatin1Char(':'));
        const QString path = WriteFile("download.xml", "old");
        QFuture<ZarRes> future = QtConcurrent::run([=] { return VersionDownload(path, url, options); });
        QVERIFY(ZarTest::WaitFor([&] { return future.isFinished(); }, 30000));
        ZarRes res = future.result();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        if (curlCode == 0) {
            QVERIFY2(!res.HasError(), qPrintable(res.MessagesText(false)));
            QCOMPARE(file.readAll(), server.body);
            QCOMPARE(server.requests, QList<QByteArray>{"GET /files/download/ZdVersion.xml HTTP/1.1"});
            return;
        }
        QVERIFY(res.HasError());
        QCOMPARE(res.Codes(), QList<quint32>{0x80010803u});
        QCOMPARE(res.Entry(0).text, QStringLiteral("5. Failed to download versioning file (curl error %1).").arg(curlCode));
        QCOMPARE(res.Entry(0).severity, 4);
        QVERIFY(server.requests.size() <= 1);
        if (mode != TlsTestServer::NoResponse)
            QVERIFY(server.requests.isEmpty());
    }

    // The whole check against the test server: the decision between the
    // dialog, a log line and silence.
    void check_data()
    {
        QTest::addColumn<bool>("manual");
        QTest::addColumn<int>("edition");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QVariant>("fromVersion");
        QTest::addColumn<QVariant>("interval");
        QTest::addColumn<bool>("lastToday");
        QTest::addColumn<QString>("dialogNewest");  // empty: no dialog
        QTest::addColumn<QString>("dialogStatus");
        QTest::addColumn<QString>("logLine");       // empty: none
        QTest::addColumn<QString>("storedFrom");
        const int kw = AppEdition::Kernwell, dc = AppEdition::DruneClient;
        const QByteArray newer = VersionXml("2.6.0", "7"), same = VersionXml("2.5.2", "260930");
        QTest::newRow("manual, newer") << true << kw << newer << QVariant() << QVariant() << false
                                       << "2.6.0 (Build 7)" << "New version available." << "" << "2.6.0 Build 7";
        QTest::newRow("manual, up to date") << true << kw << same << QVariant() << QVariant() << false
                                            << "2.5.2 (Build 260930)" << "Up to date." << "" << "";
        QTest::newRow("manual, no matching OS")
            << true << kw << QByteArray("<V><Vendor Name=\"AMD\" Release=\"2.6.0\" Build=\"7\"><OS/></Vendor></V>")
            << QVariant() << QVariant() << false << "???" << "Unable to retrieve version information." << ""
            << "";
        QTest::newRow("start-up, up to date") << false << kw << same << QVariant() << QVariant() << false << ""
                                              << "" << "" << "";
        QTest::newRow("start-up, newer and new to the user")
            << false << kw << newer << QVariant("2.5.9 Build 1") << QVariant(2) << true << "2.6.0 (Build 7)"
            << "New version available." << "" << "2.6.0 Build 7";
        QTest::newRow("start-up, known, reminded today")
            << false << kw << newer << QVariant("2.6.0 Build 7") << QVariant(2) << true << "" << ""
            << "New Zarnith Kernwell version 2.6.0 (Build 7) available for download." << "2.6.0 Build 7";
        QTest::newRow("start-up, known, client edition")
            << false << dc << newer << QVariant("2.6.0 Build 7") << QVariant(2) << true << "" << ""
            << "New Zarnith Drune Client version 2.6.0 (Build 7) available for download." << "2.6.0 Build 7";
        QTest::newRow("start-up, known, reminder due")
            << false << kw << newer << QVariant("2.6.0 Build 7") << QVariant(0) << true << "2.6.0 (Build 7)"
            << "New version available." << "" << "2.6.0 Build 7";
        QTest::newRow("manual, error page") << true << kw << QByteArray("<html><body>404 Not Found</body>")
                                            << QVariant() << QVariant() << false << "???"
                                            << "Unable to retrieve version information."
                                            << "Version file could not be loaded." << "";
        QTest::newRow("start-up, error page") << false << kw << QByteArray("Not Found") << QVariant() << QVariant()
                                              << false << "" << "" << "Version file could not be loaded." << "";
    }
    void check()
    {
        QFETCH(bool, manual);
        QFETCH(int, edition);
        QFETCH(QByteArray, body);
        QFETCH(QVariant, fromVersion);
        QFETCH(QVariant, interval);
        QFETCH(bool, lastToday);
        QFETCH(QString, dialogNewest);
        QFETCH(QString, dialogStatus);
        QFETCH(QString, logLine);
        QFETCH(QString, storedFrom);
        AppEdition::Set(AppEdition::Id(edition));
        AppPersistentSettings().clear();
        {
            AppPersistentSettings settings;
            if (fromVersion.isValid())
                settings.setValue("Version/Reminder/FromVersion", fromVersion);
            if (interval.isValid())
                settings.setValue("Version/Reminder/Interval", interval);
            if (lastToday)
                settings.setValue("Version/Reminder/Last", VersionReminderStamp(QDateTime::currentDateTime()));
        }
        TlsTestServer server;
        QVERIFY(server.Load(certPath, keyPath));
        QVERIFY(server.Listen());
        server.body = body;
        qputenv("ZAR_TEST_VERSION_URL", server.Url().toLatin1());

        QList<LogLine> lines;
        int debugLines = 0;
        DialogCatcher catcher;
        QPointer<VersionCheck> check = new VersionCheck;
        connect(check.data(), &VersionCheck::Log, this,
                [&](const QString& text, quint32 type, bool box) {
                    QVERIFY(!box);
                    // The download's verbose lines (verboseOutputGoesToTheLog).
                    if (type == quint32(ZarLog::Debug))
                        ++debugLines;
                    else
                        lines.append({text, type});
                });
        QVERIFY(check->Start(manual).IsEmpty());
        QVERIFY(ZarTest::WaitFor([&] { return check.isNull(); }, 30000));
        QCOMPARE(server.requests.size(), 1);

        if (dialogNewest.isEmpty()) {
            QVERIFY(catcher.shown.isEmpty());
        } else {
            QCOMPARE(catcher.shown.size(), 1);
            QCOMPARE(catcher.shown.first().newest, dialogNewest);
            QCOMPARE(catcher.shown.first().status, dialogStatus);
            QCOMPARE(catcher.shown.first().current, QStringLiteral("2.5.2 (Build 260930)"));
        }
        if (logLine.isEmpty()) {
            QCOMPARE(lines.size(), 0);
            QCOMPARE(debugLines, 0);
        } else {
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines.first().text.startsWith(logLine), qPrintable(lines.first().text));
            QCOMPARE(lines.first().type, quint32(ZarLog::Warning));
        }
        AppPersistentSettings settings;
        QCOMPARE(settings.value("Version/Reminder/FromVersion").toString(),
                 storedFrom.isEmpty() ? fromVersion.toString() : storedFrom);
        // Only a shown dialog moves the reminder time.
        QCOMPARE(settings.contains("Version/Reminder/Last"), lastToday || !dialogNewest.isEmpty());
    }

    // With message boxes off (shell, headless, Python API) the check never
    // opens its modal dialog: a newer version is only logged.
    void unattendedRunLogsInsteadOfShowing()
    {
        TlsTestServer server;
        QVERIFY(ServeNewerToAnUnattendedRun(server));

        for (bool manual : {false, true}) {
            QStringList lines;
            DialogCatcher catcher;
            QPointer<VersionCheck> check = new VersionCheck;
            connect(check.data(), &VersionCheck::Log, this,
                    [&](const QString& text, quint32 type, bool) {
                        if (type != quint32(ZarLog::Debug))
                            lines.append(text);
                    });
            check->Start(manual);
            QVERIFY(ZarTest::WaitFor([&] { return check.isNull(); }, 30000));
            QVERIFY(catcher.shown.isEmpty());
            QCOMPARE(lines.size(), 1);
            QVERIFY(lines.first().startsWith(
                QStringLiteral("New Zarnith Kernwell version 2.6.0 (Build 7) available for download.")));
        }
    }

    // A server that never answers costs one Warning line with the time-out
    // code, then the dialog on the manual path.
    void stalledServer()
    {
        TlsTestServer server;
        QVERIFY(server.Load(certPath, keyPath));
        QVERIFY(server.Listen());
        server.mode = TlsTestServer::Silent;
        qputenv("ZAR_TEST_VERSION_URL", server.Url().toLatin1());
        qputenv("ZAR_TEST_VERSION_TIMEOUT_MS", "1000");

        QList<LogLine> lines;
        DialogCatcher catcher;
        QPointer<VersionCheck> check = new VersionCheck;
        connect(check.data(), &VersionCheck::Log, this,
                [&](const QString& text, quint32 type, bool) {
                    if (type != quint32(ZarLog::Debug))
                        lines.append({text, type});
                });
        check->Start(true);
        QVERIFY(ZarTest::WaitFor([&] { return check.isNull(); }, 30000));
        QCOMPARE(server.connections, 1);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().text, QStringLiteral("5. Failed to download versioning file (curl error 28)."));
        QCOMPARE(lines.first().type, quint32(ZarLog::Warning));
        QCOMPARE(catcher.shown.size(), 1);
        QCOMPARE(catcher.shown.first().newest, QStringLiteral("???"));
        QCOMPARE(catcher.shown.first().status, QStringLiteral("Unable to retrieve version information."));
    }

    // The download's verbose lines (where it connected, what it sent and
    // got) go to the log as one Debug line before the failure, not to the
    // terminal: a start that cannot reach the server prints nothing of it.
    // (A check that worked logs none: the check rows count its lines.)
    void verboseOutputGoesToTheLog()
    {
        AppEdition::Set(AppEdition::DruneClient);
        AppPersistentSettings().clear();
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        qputenv("ZAR_TEST_VERSION_URL", QStringLiteral("https://127.0.0.1:%1/ZdVersion.xml").arg(port).toLatin1());

        QList<LogLine> lines;
        QPointer<VersionCheck> check = new VersionCheck;
        connect(check.data(), &VersionCheck::Log, this,
                [&](const QString& text, quint32 type, bool) { lines.append({text, type}); });
        ZarTest::StreamCapture errors(stderr);
        check->Start(false);
        QVERIFY(ZarTest::WaitFor([&] { return check.isNull(); }, 30000));
        QCOMPARE(QString::fromLocal8Bit(errors.Take()), QString());
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0).type, quint32(ZarLog::Debug));
        QVERIFY2(lines.at(0).text.startsWith(QStringLiteral("*   Trying 127.0.0.1:%1...").arg(port)),
                 qPrintable(lines.at(0).text));
        QCOMPARE(lines.at(1).text, QStringLiteral("5. Failed to download versioning file (curl error 7)."));
        QCOMPARE(lines.at(1).type, quint32(ZarLog::Warning));
    }

    // Several checks at once share nothing but the settings.
    void concurrentChecks()
    {
        TlsTestServer server;
        QVERIFY(server.Load(certPath, keyPath));
        QVERIFY(server.Listen());
        server.body = VersionXml("2.5.2", "260930");
        qputenv("ZAR_TEST_VERSION_URL", server.Url().toLatin1());
        QList<QPointer<VersionCheck>> checks;
        for (int i = 0; i < 4; ++i) {
            checks << new VersionCheck;
            checks.last()->Start(false);
        }
        QVERIFY(ZarTest::WaitFor(
            [&] { return std::all_of(checks.begin(), checks.end(), [](const auto& c) { return c.isNull(); }); },
            30000));
        QCOMPARE(server.requests.size(), 4);
    }

    // On a busy machine the worker may still be closing its settings long
    // after it reported (here another writer holds the settings file's
    // lock). The program goes on running, the notice is logged at once, and
    // the check goes, with the version stored, once the file is free.
    void slowWindDownAfterTheReport()
    {
        TlsTestServer server;
        QVERIFY(ServeNewerToAnUnattendedRun(server));

        // The worker stores the version it found: its settings wait for
        // the lock once it has reported.
        const QString settingsFile = AppPersistentSettings().fileName();
        QVERIFY(QDir().mkpath(QFileInfo(settingsFile).path()));
        QLockFile otherWriter(settingsFile + QStringLiteral(".lock"));
        QVERIFY(otherWriter.tryLock(0));
        auto unlock = qScopeGuard([&] { otherWriter.unlock(); });

        QStringList lines;
        QPointer<VersionCheck> check = new VersionCheck;
        connect(check.data(), &VersionCheck::Log, this, [&](const QString& text, quint32 type, bool) {
            if (type != quint32(ZarLog::Debug))
                lines.append(text);
        });
        check->Start(false);
        QVERIFY(ZarTest::WaitFor([&] { return !lines.isEmpty(); }, 30000));
        QVERIFY2(lines.first().startsWith(QStringLiteral("New Zarnith Kernwell version 2.6.0 (Build 7)")),
                 qPrintable(lines.first()));
        // Its thread is still closing the settings.
        QVERIFY(!check.isNull());

        otherWriter.unlock();
        QVERIFY(ZarTest::WaitFor([&] { return check.isNull(); }, 30000));
        QCOMPARE(lines.size(), 1);
        QCOMPARE(AppPersistentSettings().value("Version/Reminder/FromVersion").toString(),
                 QStringLiteral("2.6.0 Build 7"));
    }

private:
    // Kernwell with fresh settings, message boxes off as in a shell or
    // headless run (cleanup turns them on again), and the server offering
    // 2.6.0 Build 7.
    bool ServeNewerToAnUnattendedRun(TlsTestServer& server)
    {
        AppEdition::Set(AppEdition::Kernwell);
        AppPersistentSettings().clear();
        if (!server.Load(certPath, keyPath) || !server.Listen())
            return false;
        server.body = VersionXml("2.6.0", "7");
        qputenv("ZAR_TEST_VERSION_URL", server.Url().toLatin1());
        ZarMsgBox::setGuiEnabled(false);
        return true;
    }

    QString certPath;
    QString keyPath;
};

ZAR_TEST(VersionCheckTest)
#include "tst_versioncheck.moc"
