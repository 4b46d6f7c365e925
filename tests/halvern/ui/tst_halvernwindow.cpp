// Halvern's main window as the user meets it: start-up from the command
// line, the welcome dialog, the File menu's project commands, exit, the
// trigger panel's move to the run-capture page and the saved window state;
// and the program itself, headless, closed through its API.

#include "UnknownElements.h"
#include "Unprivileged.h"
#include "ZarTest.h"

#include "halvern/HalvernApi.h"
#include "halvern/HalvernSettings.h"
#include "halvern/HRecentProjects.h"
#include "halvern/ui/HCommandLine.h"
#include "halvern/ui/HRunCaptureWidget.h"
#include "halvern/ui/HSelectUserDialog.h"
#include "halvern/ui/HWelcomeDialog.h"
#include "halvern/ui/Halvern.h"
#include "halvern/ui/HSyrinthWrapper.h"
#include "tests/roads/RoadPictures.h"
#include "tests/sdf/SdfProducerTestUtil.h"
#include "tests/viewer/LongLayout.h"
#include "viewer/model/SyrinthPersistentSettings.h"
#include "viewer/widgets/DrawingWidget.h"
#include "viewer/widgets/Syrinth.h"
#include "viewer/widgets/WavePanel.h"
#include "viewer/widgets/WaveView.h"

#include "common/ZarLogWidget.h"
#include "common/ZarMsgBox.h"

#include "HalvernApiGrpc.grpc.pb.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QRandomGenerator>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTcpServer>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

#include <grpcpp/grpcpp.h>

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

quint16 FreePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Acts on the next modal dialog of type T once it is open; counts them.
template <typename T>
class WhenModal : public QObject
{
public:
    explicit WhenModal(std::function<void(T*)> act) : act(std::move(act))
    {
        connect(&timer, &QTimer::timeout, this, [this] {
            auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            // Compared through a guarded pointer: a later dialog may be
            // made at the address of one already gone.
            if (!dialog || dialog == last.data())
                return;
            last = dialog;
            ++seen;
            this->act(dialog);
        });
        timer.start(10);
    }
    int seen = 0;

private:
    std::function<void(T*)> act;
    QTimer timer;
    QPointer<T> last;
};

struct Started
{
    QCommandLineParser parser;
    std::unique_ptr<Halvern> window;

    explicit Started(const QStringList& arguments)
    {
        BuildCommandLineParser(parser, QStringList{"Halvern"} + arguments);
        window = std::make_unique<Halvern>(&parser);
    }
    QString LogText() const { return window->Form().logging_widget->toPlainText(); }
};

}  // namespace

class HalvernWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        MakeHalvernSettings()->clear();
        ZarMsgBox::setGuiEnabled(false);
    }

    void noOptionsGreetsWithTheWelcomeDialog()
    {
        WhenModal<HWelcomeDialog> welcome([](HWelcomeDialog* dialog) {
            QTest::mouseClick(dialog->findChild<QToolButton*>("druneMode_button"), Qt::LeftButton);
        });
        Started start({});
        QCOMPARE(start.window->windowTitle(), QString("Halvern"));
        start.window->show();
        QVERIFY(ZarTest::WaitFor([&] { return start.window->windowTitle() == "Halvern for Drune"; }));
        QCOMPARE(welcome.seen, 1);
        QCOMPARE(start.window->Project()->GetMode(), HalvernCfg::Drune);
        QVERIFY2(start.LogText().contains("Welcome to Halvern v2.5.2, build 260930"), qPrintable(start.LogText()));
    }

    void startModeSkipsTheWelcome_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("title");
        QTest::newRow("Drune") << "Drune" << "Halvern for Drune";
        QTest::newRow("Probe") << "Probe" << "Halvern for Probe";
    }
    void startModeSkipsTheWelcome()
    {
        QFETCH(QString, mode);
        QFETCH(QString, title);
        WhenModal<HWelcomeDialog> welcome([](HWelcomeDialog* dialog) { dialog->reject(); });
        Started start({"--start", mode});
        start.window->show();
        QVERIFY(ZarTest::WaitFor([&] { return start.window->windowTitle() == title; }));
        QTest::qWait(50);
        QCOMPARE(welcome.seen, 0);
    }

    void headlessStartsTheApiAndShowsNothing()
    {
        WhenModal<HWelcomeDialog> welcome([](HWelcomeDialog* dialog) { dialog->reject(); });
        const quint16 port = FreePort();
        Started start({"--headless", "--port", QString::number(port)});
        QVERIFY(ZarTest::WaitFor([&] { return start.window->Api() != nullptr; }));
        QVERIFY(start.LogText().contains(QStringLiteral("Halvern API interface started on port %1.").arg(port)));
        QVERIFY(!start.window->isVisible());
        QTest::qWait(50);
        QCOMPARE(welcome.seen, 0);
    }

    void oneWelcomeDialogAtATime()
    {
        WhenModal<HWelcomeDialog> welcome([](HWelcomeDialog* dialog) { dialog->reject(); });
        Started start({"--start", "Drune"});
        start.window->show();
        QVERIFY(ZarTest::WaitFor([&] { return start.window->windowTitle() == "Halvern for Drune"; }));
        // Close Project asks for the dialog; a second request before it
        // opens queues none.
        start.window->Form().action_Close_Project->trigger();
        start.window->ShowWelcomeDialogLater();
        QVERIFY(ZarTest::WaitFor([&] { return welcome.seen == 1; }));
        QTest::qWait(100);
        QCOMPARE(welcome.seen, 1);
        QCOMPARE(start.window->Project()->GetMode(), HalvernCfg::Undefined);
        QCOMPARE(start.window->windowTitle(), QString("Halvern"));
        // Escape left the program running without a project; the next
        // Close Project asks again.
        start.window->Form().action_Welcome_Dialog->trigger();
        QVERIFY(ZarTest::WaitFor([&] { return welcome.seen == 2; }));
    }

    void closingTheWelcomeEndsWithoutQuestion()
    {
        ZarMsgBox::setGuiEnabled(true);
        WhenModal<HWelcomeDialog> welcome([](HWelcomeDialog* dialog) { dialog->close(); });
        Started start({});
        QSignalSpy closed(start.window.get(), &Halvern::CloseAccepted);
        start.window->show();
        // A question box would block here: none may come.
        QVERIFY(ZarTest::WaitFor([&] { return closed.count() == 1; }));
        QVERIFY(!start.window->isVisible());
    }

    void cancelledFileDialogsChangeNothing()
    {
        Started start({"--start", "Drune"});
        start.window->show();
        QVERIFY(ZarTest::WaitFor([&] { return start.window->windowTitle() == "Halvern for Drune"; }));
        int asked = 0;
        start.window->SetFileQuestion([&](bool, const QString&, const QString&, const QString&) {
            ++asked;
            return QString();
        });
        start.window->Form().action_Load_Project->trigger();
        start.window->Form().action_Save_Project_As->trigger();
        QCOMPARE(asked, 2);
        QCOMPARE(start.window->windowTitle(), QString("Halvern for Drune"));
        QVERIFY(start.window->Project()->FileName().isEmpty());
    }

    // Tools > Select User takes the account of the project's mode: the
    // password typed hidden goes to the private account file only, never
    // into the log or the program's settings.
    void selectUserStoresTheAccount()
    {
        Started start({"--start", "Probe"});
        start.window->show();
        QVERIFY(ZarTest::WaitFor([&] { return start.window->windowTitle() == "Halvern for Probe"; }));
        ZarMsgBox::setGuiEnabled(true);
        const QString password = QStringLiteral("pw with blanks 7");
        WhenModal<HSelectUserDialog> answer([&](HSelectUserDialog* dialog) {
            QCOMPARE(dialog->UserEdit()->text(), QStringLiteral("user"));
            dialog->UserEdit()->setText(QStringLiteral("operator"));
            QTest::keyClicks(dialog->PasswordEdit(), password);
            QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
        });
        start.window->Form().action_Select_User->trigger();
        ZarMsgBox::setGuiEnabled(false);
        QCOMPARE(answer.seen, 1);
        QCOMPARE(HAccountStore::ReadUser(HalvernCfg::Probe), QStringLiteral("operator"));
        QCOMPARE(HAccountStore::ReadPassword(HalvernCfg::Probe), password);
        QCOMPARE(start.window->Project()->LoginUser(), QStringLiteral("operator"));
        QVERIFY(start.LogText().contains("The Probe account is now 'operator'."));
        QVERIFY(!start.LogText().contains(password));
        QFile settings(MakeHalvernSettings()->fileName());
        QVERIFY(!settings.open(QIODevice::ReadOnly) || !settings.readAll().contains(password.toUtf8()));
        QCOMPARE(QFile::permissions(HAccountStore::FilePath()) &
                     (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
        // The Drune account is another one.
        QCOMPARE(HAccountStore::ReadUser(HalvernCfg::Drune), QStringLiteral("admin"));
    }

    void saveAsThenExitSavesTheProject()
    {
        const QString path = ZarTest::ScratchDir() + "/saved";
        Started start({"--start", "Drune"});
        start.window->show();
        QVERIFY(ZarTest::WaitFor([&] { return start.window->windowTitle() == "Halvern for Drune"; }));
        QVERIFY(!start.window->Form().action_Save_Project->isEnabled());
        start.window->SetFileQuestion([&](bool save, const QString& caption, const QString&, const QString& filter) {
            return save && caption == "Select Project File" &&
                           filter == "Halvern Projet File (*.hvn);;All files (*.*)"
                       ? path
                       : QString();
        });
        start.window->Form().action_Save_Project_As->trigger();
        QCOMPARE(start.window->Project()->FileName(), path + ".hvn");
        QVERIFY(QFileInfo::exists(path + ".hvn"));
        QCOMPARE(start.window->windowTitle(), QStringLiteral("Halvern for Drune - %1.hvn").arg(path));
        QCOMPARE(LoadRecentProjects().first(), (RecentProject{path + ".hvn", 1}));
        QVERIFY(ZarTest::WaitFor([&] { return start.window->Form().action_Save_Project->isEnabled(); }));

        // Exit saves a named project without asking.
        QFile::remove(path + ".hvn");
        start.window->Form().action_Exit->trigger();
        QVERIFY(QFileInfo::exists(path + ".hvn"));
        QVERIFY(!start.window->isVisible());
        // The window state went to the settings.
        QVERIFY(MakeHalvernSettings()->contains("UiState/main_splitter"));
    }

    void exitAnsweredNoKeepsTheWindow()
    {
        ZarMsgBox::setGuiEnabled(true);
        Started start({"--start", "Drune"});
        start.window->show();
        QVERIFY(ZarTest::WaitFor([&] { return start.window->windowTitle() == "Halvern for Drune"; }));
        QTimer::singleShot(50, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                QCOMPARE(box->text(), QString("Are you sure you want to exit?"));
                box->button(QMessageBox::No)->click();
            }
        });
        start.window->close();
        QVERIFY(start.window->isVisible());
        ZarMsgBox::setGuiEnabled(false);
    }

    void triggerPanelMovesToTheRunCapturePage()
    {
        Started start({"--start", "Drune"});
        // The window's minimum width settles only as each page is first laid
        // out, and a window below its minimum grows (by some pixels) on a
        // later tab switch, widening the splitter with it. Whether that
        // happens before or during the round trip depends on the machine's
        // load; a window wider than any minimum keeps its size, so the
        // splitter keeps its own and only the move can change its panes.
        start.window->resize(1600, 1000);
        start.window->show();
        QVERIFY(ZarTest::WaitFor([&] { return start.window->windowTitle() == "Halvern for Drune"; }));
        // The sizes compared are those of the laid out window: its geometry
        // arrives after the show, and the layouts follow.
        QVERIFY(QTest::qWaitForWindowExposed(start.window.get()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const HalvernForm& form = start.window->Form();
        form.signals_tabWidget->setCurrentIndex(HalvernForm::SignalSelectionTab);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(form.triggerSignals_frame->parentWidget(), static_cast<QWidget*>(form.signals_splitter));
        const QSize windowSize = start.window->size();
        const QList<int> sizes = form.signals_splitter->sizes();
        form.signals_tabWidget->setCurrentIndex(HalvernForm::RunCaptureTab);
        QVERIFY(form.runCapture_widget->isAncestorOf(form.triggerSignals_frame));
        QVERIFY(form.signals_splitter->findChild<QFrame*>("dummyTriggerSignals_frame"));
        QVERIFY(form.triggerSignalsButtons_frame->isVisibleTo(start.window.get()));
        form.signals_tabWidget->setCurrentIndex(HalvernForm::SignalSelectionTab);
        QCOMPARE(form.triggerSignals_frame->parentWidget(), static_cast<QWidget*>(form.signals_splitter));
        QVERIFY(!form.triggerSignalsButtons_frame->isVisibleTo(start.window.get()));
        QCOMPARE(start.window->size(), windowSize);
        QCOMPARE(form.signals_splitter->sizes(), sizes);
    }

    // At the window's own size (what a first start shows), the Run Capture
    // page's viewer keeps room for rows of merged waves below its bars, and
    // they are painted there.
    void defaultWindowShowsRowsOfMergedWaves()
    {
        Started start({"--start", "Drune"});
        start.window->show();
        QVERIFY(ZarTest::WaitFor([&] { return start.window->windowTitle() == "Halvern for Drune"; }));
        QVERIFY(QTest::qWaitForWindowExposed(start.window.get()));
        const HalvernForm& form = start.window->Form();
        QTabBar* tabs = form.signals_tabWidget->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(HalvernForm::RunCaptureTab).center());
        QVERIFY(ZarTest::WaitFor([&] { return form.runCapture_widget->isVisible(); }));
        HSyrinthWrapper* wrapper = form.runCapture_widget->SyrinthWrapper();
        const QString merged = ZarTest::ScratchDir() + QStringLiteral("/default-size-merged.sdf");
        using namespace SdfProducerTestUtil;
        QCOMPARE(EncodeSamples(merged, BusFixtureSignals, BusFixtureSampleBytes, BusFixtureSamples(64)), 0);
        QVERIFY(!wrapper->LoadLocalWaves(merged).HasError());
        auto* panel = wrapper->Viewer()->findChild<WavePanel*>();
        QVERIFY(panel);
        panel->WaitIdle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const SyrinthPersistentSettings* settings = wrapper->Viewer()->Settings();
        QVERIFY(settings);
        const int rowHeight = settings->DefaultWaveHeight() + settings->WaveSpacing();
        QWidget* drawing = panel->View()->Drawing();
        QVERIFY2(drawing->height() >= HSyrinthWrapper::MinimumWaveRows * rowHeight,
                 qPrintable(QStringLiteral("%1 pixels for the waves").arg(drawing->height())));
        // The waves' own green traces, where the user looks.
        QVERIFY(ZarTest::WaitFor([&] { return RoadPictures::GreenTracePixels(drawing->grab().toImage()) > 50; }));
    }

    // Exit while the Run Capture page's viewer still reads the layout of a
    // long merged list, as the capture engine opens it: the read ends at
    // once rather than after the whole list, nothing of it shows, the window
    // closes and the layout stays as it was.
    void exitDuringTheLayoutReadOfTheMergedWavesEndsIt()
    {
        const LongLayout big(ZarTest::ScratchDir() + QStringLiteral("/exitread/merged.sdf"));
        QVERIFY(big.made);
        Started start({"--start", "Drune"});
        start.window->show();
        QVERIFY(ZarTest::WaitFor([&] { return start.window->windowTitle() == "Halvern for Drune"; }));
        HSyrinthWrapper* wrapper = start.window->Form().runCapture_widget->SyrinthWrapper();
        QSignalSpy closed(start.window.get(), &Halvern::CloseAccepted);
        // File > Exit once the read is under way; the load's wait serves it.
        WhenLayoutReadUnderWay exit(big.cfg, [&start] { start.window->Form().action_Exit->trigger(); });
        exit.Start();
        const ZarRes res = wrapper->LoadLocalWaves(big.database);
        QVERIFY(exit.Done());
        QCOMPARE(closed.count(), 1);
        QVERIFY(!start.window->isVisible());
        QCOMPARE(res.Codes(), QList<quint32>({HSyrinthWrapper::ErrLoadWaves}));
        QVERIFY(wrapper->Viewer()->DataBase().isEmpty());
        QCOMPARE(ReadOffset(QCoreApplication::applicationPid(), big.cfg), qint64(-1));
        QVERIFY(big.Untouched());
    }

    void formNamesAndMenus()
    {
        Started start({"--start", "Drune"});
        const HalvernForm& form = start.window->Form();
        QCOMPARE(start.window->objectName(), QString("Halvern"));
        QStringList tabs;
        for (int i = 0; i < form.signals_tabWidget->count(); ++i)
            tabs << form.signals_tabWidget->tabText(i);
        QCOMPARE(tabs, QStringList({"System Configuration", "Signal Selection", "Run Capture"}));
        QStringList file;
        for (QAction* action : form.menu_File->actions())
            file << (action->isSeparator() ? "-" : action->text());
        QCOMPARE(file, QStringList({"&Load Project", "Recent &Projects", "&Save Project", "Save Project &As...",
                                    "&Close Project", "-", "Welcome Dialog", "-", "&Exit", "-"}));
        QVERIFY(form.action_Recent_Projects->menu());
        for (const char* name : {"druneSelection_widget", "allSignals_treeView", "selectedSignals_treeView",
                                 "triggerSignals_treeView", "runCapture_widget", "allSignalsSection_widget",
                                 "triggerSignalsButtons_frame", "logging_widget"})
            QVERIFY2(start.window->findChild<QWidget*>(name), name);
    }
};

class HalvernProgramTest : public QObject
{
    Q_OBJECT

    // Halvern run headless with its API on port, and a client of that port.
    static std::unique_ptr<halvernApiGrpc::HalvernApiGrpc::Stub> StartHeadless(QProcess& program, quint16 port)
    {
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(ZarTest::BinaryDir() + "/bin/Halvern", {"--headless", "--port", QString::number(port)});
        if (!program.waitForStarted())
            return nullptr;
        return halvernApiGrpc::HalvernApiGrpc::NewStub(grpc::CreateChannel(
            QStringLiteral("127.0.0.1:%1").arg(port).toStdString(), grpc::InsecureChannelCredentials()));
    }

private Q_SLOTS:
    void headlessProgramEndsOnApiClose()
    {
        QProcess program;
        auto stub = StartHeadless(program, FreePort());
        QVERIFY(stub);
        halvernApiGrpc::Success reply;
        grpc::Status status;
        QVERIFY(ZarTest::WaitFor(
            [&] {
                grpc::ClientContext context;
                context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(2));
                status = stub->Close(&context, {}, &reply);
                return status.ok();
            },
            20000));
        QVERIFY(reply.success());
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    // A file named on the command line that does not read as a Halvern
    // project is refused with the reason, and the close through the API
    // (which saves a named project) leaves it byte for byte: the program
    // had no project.
    void refusedProjectFileIsNeverWritten_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QByteArray random(4096, '\0');
        QRandomGenerator generator(95);
        for (char& byte : random)
            byte = char(generator.bounded(256));
        QByteArray project = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<Halvern uuid=\"60939832-0928-4271-a0db-16a51cba5eb3\" mode=\"1\">\n  <Drunes>\n    <All>\n";
        for (int i = 0; i < 20; ++i)
            project += QStringLiteral("      <Drune name=\"unit%1\" ipAddress=\"10.0.0.%1\"/>\n").arg(i).toUtf8();
        project += "    </All>\n  </Drunes>\n</Halvern>\n";
        QVERIFY(project.size() > 700);
        QTest::newRow("a text file") << QByteArray("Notes on the capture of Tuesday.\n") << "Start tag expected.";
        QTest::newRow("random bytes") << random << "not well-formed XML";
        QTest::newRow("an empty file") << QByteArray() << "Premature end of document.";
        QTest::newRow("a project cut at byte 700") << project.left(700) << "Premature end of document.";
    }
    void refusedProjectFileIsNeverWritten()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        static int count = 0;
        const QString folder = ZarTest::ScratchDir() + QStringLiteral("/refused%1").arg(++count);
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/bad.hvn");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), qint64(bytes.size()));
        }
        const quint16 port = FreePort();
        QProcess program;
        program.start(ZarTest::BinaryDir() + "/bin/Halvern",
                      {"--headless", "--port", QString::number(port), "--file", path});
        QVERIFY(program.waitForStarted());
        auto stub = halvernApiGrpc::HalvernApiGrpc::NewStub(grpc::CreateChannel(
            QStringLiteral("127.0.0.1:%1").arg(port).toStdString(), grpc::InsecureChannelCredentials()));
        halvernApiGrpc::Success reply;
        QVERIFY(ZarTest::WaitFor(
            [&] {
                grpc::ClientContext context;
                context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(2));
                return stub->Close(&context, {}, &reply).ok() || program.state() == QProcess::NotRunning;
            },
            20000));
        QVERIFY(program.waitForFinished(20000));
        const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == 0, qPrintable(errors));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == bytes);
        // Nothing was written beside it either (a save's temporary file).
        QCOMPARE(QDir(folder).entryList({QStringLiteral("*.hvn*")}, QDir::Files), QStringList{"bad.hvn"});
        QVERIFY2(errors.contains(QStringLiteral("Failed to load project file '%1'.\nInvalid project file '%1'.\n")
                                     .arg(path)),
                 qPrintable(errors));
        QVERIFY2(errors.contains(reason), qPrintable(errors));
    }

    // A project file, or an IP's design project, that is no regular file,
    // that the user may not read or that declares entities is refused within
    // seconds with the reason on the error output (a pipe held the program:
    // Close answered and it ran on), the API goes on answering and Close
    // ends the program. A file the user keeps beside a refused project
    // under its log's name (board.html) is not touched: the log moves
    // there only once a project was read.
    void projectsThatDoNotOpenAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("ipProject");  // the IP's design project is the file that does not open
        QTest::addColumn<QString>("said");     // %1: the file that does not open
        const QString load = QStringLiteral("Failed to load project file '%1'.\nFailed to open project file '%1'.\n");
        const QString ip = QStringLiteral("Failed to read '%1'.\n");
        QTest::newRow("a link to /dev/zero") << "zero" << false << load + "It is a character device, not a regular file.";
        QTest::newRow("a pipe") << "fifo" << false << load + "It is a pipe, not a regular file.";
        QTest::newRow("a folder") << "folder" << false << load + "It is a folder, not a regular file.";
        QTest::newRow("a file the user may not read") << "unreadable" << false << load + "Permission denied";
        QTest::newRow("a document type declaration")
            << "dtd" << false
            << "Invalid project file '%1'.\nIt holds no Halvern project: its document does not begin with a "
               "\"Halvern\" element.";
        QTest::newRow("an IP's design project that leads to /dev/zero")
            << "zero" << true << ip + "It is a character device, not a regular file.";
        QTest::newRow("an IP's design project that is a pipe") << "fifo" << true << ip + "It is a pipe, not a regular file.";
        // The close used to wait for ever when a project with an IP whose
        // design project did not read was closed through the API.
        QTest::newRow("an IP's design project that is missing")
            << "missing" << true << ip + "No such file or directory";
    }
    void projectsThatDoNotOpenAreRefused()
    {
        QFETCH(QString, kind);
        QFETCH(bool, ipProject);
        QFETCH(QString, said);
        if (kind == QLatin1String("unreadable") && !ZarTest::CanRunUnprivileged())
            QSKIP("File permissions do not bound root, and no user namespace can be made here.");
        ZarTest::ReachableFolder reachable;
        QVERIFY(reachable.IsValid());
        const QString folder = reachable.Path();
        const QString project = folder + QStringLiteral("/board.hvn");
        const QString design = folder + QStringLiteral("/design.dpf");
        const QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<Halvern uuid=\"60939832-0928-4271-a0db-16a51cba5eb3\" mode=\"1\">\n"
                                "  <Drunes><All><Drune name=\"u1\" ipAddress=\"127.0.0.1\"/></All>\n"
                                "  <Selected><Drune name=\"u1\" ipAddress=\"127.0.0.1\">"
                                "<IP id=\"3\" name=\"a\" projectFile=\"design.dpf\" slot=\"1\" connector=\"2\"/>"
                                "</Drune></Selected></Drunes>\n</Halvern>\n";
        const QString refused = ipProject ? design : project;
        const auto write = [](const QString& path, const QByteArray& bytes) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        };
        if (ipProject)
            QVERIFY(write(project, text));
        if (kind == QLatin1String("zero"))
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), refused));
        else if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(refused).constData(), 0644), 0);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(refused));
        else if (kind == QLatin1String("unreadable"))
            QVERIFY(write(refused, text) && QFile::setPermissions(refused, QFileDevice::Permissions()));
        else if (kind == QLatin1String("dtd"))
            QVERIFY(write(refused, QByteArray(text).replace("?>\n", "?>\n<!DOCTYPE Halvern [<!ENTITY e \"x\">]>\n")));
        const QByteArray notes = "My notes on the board, not a log.\n";
        QVERIFY(write(folder + QStringLiteral("/board.html"), notes));
        const QMap<QString, QByteArray> before = ZarTest::FolderTree(folder);

        const quint16 port = FreePort();
        const QStringList arguments{"--headless", "--port", QString::number(port), "--file", project};
        const auto start = kind == QLatin1String("unreadable")
                               ? ZarTest::Unprivileged(ZarTest::BinaryDir() + "/bin/Halvern", arguments)
                               : qMakePair(ZarTest::BinaryDir() + "/bin/Halvern", arguments);
        QProcess program;
        program.start(start.first, start.second);
        QVERIFY(program.waitForStarted());
        QByteArray errors;
        const QString expected = said.arg(refused);
        QVERIFY2(ZarTest::WaitFor(
                     [&] {
                         errors += program.readAllStandardError();
                         return QString::fromLocal8Bit(errors).contains(expected) ||
                                program.state() == QProcess::NotRunning;
                     },
                     20000),
                 errors.constData());
        QVERIFY2(program.state() == QProcess::Running, errors.constData());
        auto stub = halvernApiGrpc::HalvernApiGrpc::NewStub(grpc::CreateChannel(
            QStringLiteral("127.0.0.1:%1").arg(port).toStdString(), grpc::InsecureChannelCredentials()));
        halvernApiGrpc::Value ping;
        ping.set_value(7);
        halvernApiGrpc::Value pong;
        {
            grpc::ClientContext context;
            context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
            QVERIFY(stub->Ping(&context, ping, &pong).ok());
            QCOMPARE(pong.value(), 7);
        }
        halvernApiGrpc::Success reply;
        {
            grpc::ClientContext context;
            context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
            QVERIFY(stub->Close(&context, {}, &reply).ok());
        }
        QVERIFY2(program.waitForFinished(30000), (errors + program.readAllStandardError()).constData());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        if (ipProject) {
            // The project itself was read: its log is where it belongs.
            QVERIFY(ZarTest::FolderTree(folder).value(QStringLiteral("/board.html")) != notes);
        } else {
            QCOMPARE(ZarTest::FolderTree(folder), before);
        }
        QFile::setPermissions(refused, QFile::ReadOwner | QFile::WriteOwner);
    }

    // Elements Halvern does not know, at every level of its project file
    // at once, are skipped whole: the project saved after the load (through
    // the API, as a script saves it) holds everything it holds without them
    // (an unknown element used to end the read of the root, and the save
    // wrote the loss back). Each level alone: HalvernCfgTest.
    void unknownElementsAtEveryLevelAreSkippedWhole()
    {
        ZarTest::ReachableFolder reachable;
        const QString folder = reachable.Path();
        QFile design(ZarTest::SourceDir() + QStringLiteral("/tests/fuzz/corpus-project/full.dpf"));
        QVERIFY(design.copy(folder + QStringLiteral("/a.dpf")) && design.copy(folder + QStringLiteral("/c.dpf")));
        const QByteArray clean =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<Halvern uuid=\"60939832-0928-4271-a0db-16a51cba5eb3\" mode=\"1\">\n"
            "  <Drunes>\n"
            "    <All><Drune name=\"u1\" ipAddress=\"127.0.0.1\"/><Drune name=\"u2\" ipAddress=\"::1\"/></All>\n"
            "    <Selected>\n"
            "      <Drune name=\"u1\" ipAddress=\"127.0.0.1\">"
            "<IP id=\"3\" name=\"a\" projectFile=\"a.dpf\" slot=\"1\" connector=\"2\"/></Drune>\n"
            "      <Drune name=\"u2\" ipAddress=\"::1\">"
            "<IP id=\"5\" name=\"c\" projectFile=\"c.dpf\" slot=\"2\" connector=\"1\"/></Drune>\n"
            "    </Selected>\n"
            "  </Drunes>\n"
            "  <SelectedSignals><Signal ip=\"3\" sigId=\"1\"/><Signal ip=\"5\" sigId=\"2\"/></SelectedSignals>\n"
            "  <TriggerSignals><Signal ip=\"3\" sigId=\"1\">"
            "<Trigger enabled=\"true\" operation=\"6\" value1=\"1\" value1Radix=\"hex\" value2=\"0\" "
            "value2Radix=\"hex\"/></Signal></TriggerSignals>\n"
            "  <TriggerEquation equation=\"1\"/>\n"
            "  <CaptureCfg captureMode=\"1\" nrOfCaptures=\"4\" captureScale=\"Log\" captureLength=\"12.5\" "
            "captureUnit=\"us\" triggerPosition=\"50\"/>\n"
            "</Halvern>\n";
        // Each project loaded by a program of its own and saved through its
        // API under another name; the programs run side by side (each takes
        // seconds to end).
        const auto saved = [&](const QList<QByteArray>& projects) {
            QList<QByteArray> results;
            std::vector<std::unique_ptr<QProcess>> programs;
            QList<quint16> ports;
            for (int i = 0; i < projects.size(); ++i) {
                const QString path = folder + QStringLiteral("/p%1.hvn").arg(i);
                QFile file(path);
                if (file.open(QIODevice::WriteOnly))
                    file.write(projects[i]);
                file.close();
                ports << FreePort();
                programs.push_back(std::make_unique<QProcess>());
                programs.back()->start(ZarTest::BinaryDir() + "/bin/Halvern",
                                       {"--headless", "--port", QString::number(ports.last()), "--file", path});
            }
            for (int i = 0; i < projects.size(); ++i) {
                const QString copy = folder + QStringLiteral("/p%1-saved.hvn").arg(i);
                auto stub = halvernApiGrpc::HalvernApiGrpc::NewStub(grpc::CreateChannel(
                    QStringLiteral("127.0.0.1:%1").arg(ports[i]).toStdString(), grpc::InsecureChannelCredentials()));
                halvernApiGrpc::SaveProjectRequest request;
                request.set_filename(copy.toStdString());
                halvernApiGrpc::Success reply;
                const bool answered = ZarTest::WaitFor(
                    [&] {
                        grpc::ClientContext context;
                        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(2));
                        return stub->SaveProject(&context, request, &reply).ok();
                    },
                    20000);
                grpc::ClientContext context;
                context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
                halvernApiGrpc::Success closed;
                stub->Close(&context, {}, &closed);
                QFile result(copy);
                results << (answered && reply.success() && result.open(QIODevice::ReadOnly)
                                ? result.readAll()
                                : "(not saved) " + QByteArray::fromStdString(reply.errmsg()));
            }
            for (const auto& program : programs)
                program->waitForFinished(30000);
            return results;
        };
        const int depth = ZarTest::XmlDepth(clean);
        QByteArray project = clean;
        for (int level = 2; level <= depth + 1; ++level)
            project = ZarTest::WithUnknownElementsAt(project, level, QStringLiteral("Signal"), 2);
        QVERIFY(project.count("ZzUnknown") > 20);
        const QList<QByteArray> results = saved({clean, project});
        const QString expected = ZarTest::CanonicalXml(results.at(0));
        // Every part of the file came back.
        for (const char* part : {"id=3 name=a projectFile=a.dpf", "dataGroup=extra ip=5 sigId=2", "Trigger enabled=true",
                                 "TriggerEquation equation=1", "captureLength=12.5"})
            QVERIFY2(expected.contains(QLatin1String(part)), qPrintable(expected));
        QCOMPARE(ZarTest::CanonicalXml(results.at(1)), expected);
    }

    // A second Halvern (here the test's own API object) cannot serve the
    // port a running one serves: it says so, and every call still reaches
    // the first one.
    void secondServerOnThePortFails()
    {
        const quint16 port = FreePort();
        QProcess program;
        auto stub = StartHeadless(program, port);
        QVERIFY(stub);
        const auto ping = [&stub](qint32 value) {
            halvernApiGrpc::Value request;
            request.set_value(value);
            halvernApiGrpc::Value reply;
            grpc::ClientContext context;
            context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(2));
            return stub->Ping(&context, request, &reply).ok() && reply.value() == value;
        };
        QVERIFY(ZarTest::WaitFor([&] { return ping(1); }, 20000));

        HalvernApi second;
        QSignalSpy log(&second, &HalvernApi::Log);
        second.StartServer(port);
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.at(0).at(0).toString(), QStringLiteral("Failed to start the Halvern API interface on port %1.").arg(port));
        QVERIFY(!second.Running());

        // The program's Close ends the program: had the test's server taken
        // some of the calls, one of them would have closed nothing.
        for (int i = 0; i < 12; ++i)
            QVERIFY(ping(i));
        halvernApiGrpc::Success reply;
        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(5));
        QVERIFY(stub->Close(&context, {}, &reply).ok());
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitCode(), 0);
    }

    // A second headless Halvern on the port the first one serves: nobody
    // could reach it, so it says why on the error output, in its own line
    // alone (no dump of gRPC's own error), and ends with 1; the first one
    // goes on serving.
    void secondHeadlessProgramOnThePortEnds()
    {
        const quint16 port = FreePort();
        QProcess first;
        auto stub = StartHeadless(first, port);
        QVERIFY(stub);
        const auto ping = [&stub] {
            halvernApiGrpc::Value request;
            request.set_value(7);
            halvernApiGrpc::Value reply;
            grpc::ClientContext context;
            context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(2));
            return stub->Ping(&context, request, &reply).ok() && reply.value() == 7;
        };
        QVERIFY(ZarTest::WaitFor(ping, 20000));

        QProcess second;
        second.start(ZarTest::BinaryDir() + "/bin/Halvern", {"--headless", "--port", QString::number(port)});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);
        const QString errors = QString::fromLocal8Bit(second.readAllStandardError());
        QCOMPARE(errors, QStringLiteral("Failed to start the Halvern API interface on port %1.\n").arg(port));
        QVERIFY(ping());

        halvernApiGrpc::Success reply;
        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(5));
        QVERIFY(stub->Close(&context, {}, &reply).ok());
        QVERIFY(first.waitForFinished(20000));
    }
};

ZAR_TEST(HalvernWindowTest)
ZAR_TEST(HalvernProgramTest)
#include "tst_halvernwindow.moc"
