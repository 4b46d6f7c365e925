// The README's core-insertion and ECO roads ("A core insertion and an
// ECO") as a user follows them, the script and the steps taken from the
// README as they stand: the user's Vivado (the stand-in, with the
// demonstration design) as a process; the README's insert.tcl run by
// Kernwell in shell mode as the README starts it, which inserts the core
// and implements the design; then Kernwell's window on the README's
// command line, whose ECO page (the only way into the ECO flow) reconnects
// the probe to u_counter/p_0_in[3..0] and runs the flow; then the Tcl
// example's capture.tcl with the changed project against the stand-in
// unit, whose capture holds the new probe.
//
// What the test gives values of its own: the folder (the README's
// /tmp/eco), the ports (the user's Vivado receives and serves on ports the
// system chooses; the unit's are told through ZAR_TEST_UNIT_PORTS) and the
// run's temporary folder. The window's drag of a net onto the result
// table is handed to the table as the drop it ends in (the offscreen
// platform runs no drag).

#include "ReadmeText.h"
#include "RoadProcess.h"

#include "app/MainWindow.h"
#include "app/MainWindowForm.h"
#include "common/AppEdition.h"
#include "common/AppKeys.h"
#include "common/AppPersistentSettings.h"
#include "common/AppState.h"
#include "common/CommandLineArgs.h"
#include "common/ZarLogWidget.h"
#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBCoreInsertion.h"
#include "config/CfgDBDataGroup.h"
#include "config/CfgDBRunInsertion.h"
#include "coreinsertion/CoreInsertion.h"
#include "eco/EcoDesignBrowser.h"
#include "eco/EcoDesignBrowserWidget.h"
#include "eco/EcoProbeTables.h"
#include "eco/EcoTasksDialog.h"
#include "eco/EcoUi.h"
#include "insertion/VivadoIntf.h"
#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"
#include "sdf/SdfSignal.h"
#include "standins/unit/DruneStandinProcess.h"
#include "standins/vivado/VivadoStandin.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QUdpSocket>

#include <memory>

using namespace RoadProcess;

namespace {

const QString ReadmeFolder = QStringLiteral("/tmp/eco");

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The project log's lines, as text.
QString ProjectLog(const QString& path)
{
    QString text = QString::fromUtf8(ReadAll(path));
    text.replace(QStringLiteral("<br>"), QStringLiteral("\n"));
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return text;
}

QStringList Column(QTableWidget* table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << (table->item(row, column) ? table->item(row, column)->text() : QString());
    return texts;
}

// The child of a browser node of that name, an invalid index when none.
QModelIndex ChildNamed(EcoDesignBrowserModel* model, const QModelIndex& parent, const QString& name)
{
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex child = model->index(row, 0, parent);
        if (child.data().toString() == name)
            return child;
    }
    return QModelIndex();
}

QString WaitForEnd(QProcess& process, int timeoutMs)
{
    QString output;
    ZarTest::WaitFor(
        [&] {
            output += QString::fromLocal8Bit(process.readAll());
            return process.state() == QProcess::NotRunning;
        },
        timeoutMs);
    output += QString::fromLocal8Bit(process.readAll());
    return output;
}

}  // namespace

class ReadmeEcoRoadTest : public QObject
{
    Q_OBJECT

    QString section;
    QString root;
    std::unique_ptr<VivadoStandinFolder> userFolder;
    VivadoStandinApp user;
    // Where the user's Vivado sends its datagrams: nobody answers there;
    // the programs link from their command lines, as the README has them.
    QUdpSocket sink;

    QString Local(QString text) const { return text.replace(ReadmeFolder, root); }
    QString ProjectFile() const { return Local(QStringLiteral("/tmp/eco/road.dpf")); }

    // The README's indented command line that starts with the program,
    // its arguments with the test's folder and command port.
    QStringList Arguments(const QString& program) const
    {
        for (const QString& line : section.split(QLatin1Char('\n'))) {
            QString command = line.trimmed();
            if (!line.startsWith(QLatin1String("    ")) || !command.startsWith(program + QLatin1Char(' ')))
                continue;
            command.replace(QStringLiteral("<command port>"), QString::number(user.CommandPort()));
            QStringList arguments;
            for (const QString& word : ReadmeText::Parse(command).arguments)
                arguments << Local(word);
            return arguments;
        }
        return {};
    }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), root + QStringLiteral("/tmp"));
        return environment;
    }

private Q_SLOTS:
    void initTestCase()
    {
        section = ReadmeText::Section(QStringLiteral("### A core insertion and an ECO"));
        QVERIFY2(section.contains(QStringLiteral("    standins/vivado/vivado.bat -mode gui\n")), qPrintable(section));
        root = ZarTest::ScratchDir() + QStringLiteral("/eco-road");
        QVERIFY(QDir().mkpath(root + QStringLiteral("/tmp")));
        // The user's Vivado on the demonstration design, as the README
        // starts it (its launcher plays standins/vivado/vivado.bat).
        userFolder = std::make_unique<VivadoStandinFolder>(root + QStringLiteral("/user-vivado"));
        QVERIFY(userFolder->IsValid());
        QVERIFY(sink.bind(QHostAddress::LocalHost, 0));
        QVERIFY(user.Start(*userFolder, sink.localPort(), false));
    }

    // The README's insert.tcl, run as the README starts it, from the
    // checkout: the run inserts the core and implements the design.
    void insertionImplementsTheDesign()
    {
        const QStringList scripts = ReadmeText::Blocks(section, QStringLiteral("tcl"));
        QCOMPARE(scripts.size(), 1);
        const QString script = root + QStringLiteral("/insert.tcl");
        QVERIFY(WriteFile(script, Local(scripts.first()).toUtf8()));
        QStringList arguments = Arguments(QStringLiteral("build/bin/Kernwell -ui_mode shell -ip_addr"));
        QVERIFY2(arguments.endsWith(QStringLiteral("insert.tcl")), qPrintable(arguments.join(' ')));
        arguments.last() = script;
        QProcess program;
        program.setWorkingDirectory(ZarTest::SourceDir());
        StartInOwnGroup(program, ZarTest::BinaryDir() + QStringLiteral("/bin/Kernwell"), arguments, Environment());
        const auto end = qScopeGuard([&] { KillGroup(program); });
        const QString output = WaitForEnd(program, 240000);
        QVERIFY2(program.state() == QProcess::NotRunning, "the script did not reach its exit");
        QCOMPARE(program.exitCode(), 0);
        const QString log = ProjectLog(Local(QStringLiteral("/tmp/eco/road_KW.dpf.html")));
        QVERIFY2(log.contains(QStringLiteral("Zarnith IP insertion completed successfully.")), qPrintable(log + output));
        QVERIFY2(log.contains(QStringLiteral("Implementation completed successfully.")), qPrintable(log));
    }

    // The ECO in Kernwell's window, step by step as the README gives them.
    void ecoReconnectsTheProbe()
    {
        MainWindow::SetApplicationFolder(ZarTest::BinaryDir() + QStringLiteral("/bin"));
        AppEdition::Set(AppEdition::Kernwell);
        AppState::Instance()->setValue(AppKey::DruneConnected, false);
        AppPersistentSettings settings(AppEdition::Organisation(), AppEdition::Title(AppEdition::Kernwell));
        settings.setValue(AppKey::OnCloseConfirm, false);
        settings.setValue(AppKey::OnCloseSaveProject, false);
        // The Vivado installation the insertion run took, as the user's
        // settings keep it after the run (this process keeps settings of its
        // own): the project's, so that opening it asks nothing.
        {
            CfgDB inserted;
            QCOMPARE(inserted.Load(ProjectFile(), true), 0u);
            QVERIFY(!inserted.CoreInsertion()->RunInsertion()->EdaToolPath().isEmpty());
            settings.setValue(AppKey::VivadoPath, inserted.CoreInsertion()->RunInsertion()->EdaToolPath());
        }
        const QString before = QDir::currentPath();
        const auto back = qScopeGuard([before] { QDir::setCurrent(before); });

        const QStringList arguments = Arguments(QStringLiteral("build/bin/Kernwell -project"));
        QCOMPARE(arguments.value(1), ProjectFile());
        // The boxes a user answers: the pending tasks (Apply) and the end
        // of the flow (Ok), noted as they come.
        QStringList boxes;
        QString tasks;
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<EcoTasksDialog*>(modal)) {
                tasks = dialog->Text();
                for (QPushButton* button : dialog->findChildren<QPushButton*>())
                    if (button->text() == QLatin1String("Apply"))
                        QTest::mouseClick(button, Qt::LeftButton);
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                boxes << box->text();
                QAbstractButton* button = box->button(QMessageBox::Ok);
                QTest::mouseClick(button ? button : box->buttons().value(0), Qt::LeftButton);
            } else if (modal) {
                boxes << QStringLiteral("unexpected %1: %2").arg(QLatin1String(modal->metaObject()->className()),
                                                                  modal->windowTitle());
                modal->close();
            }
        });
        answer.start(20);

        const CommandLineArgs args(QStringList{QStringLiteral("Kernwell")} + arguments);
        auto window = std::make_unique<MainWindow>();
        window->resize(1400, 900);
        window->Vivado()->ConnectFromCommandLine(args);
        window->HandleCommandLine(args);
        const auto close = qScopeGuard([&] {
            QMetaObject::invokeMethod(window.get(), "on_action_Close_triggered", Qt::QueuedConnection);
            ZarTest::WaitFor([&] { return window->IsShutDown(); }, 30000);
        });
        const auto log = [&] { return window->Form()->zarLogWindow_Widget->toPlainText(); };
        QVERIFY2(ZarTest::WaitFor([&] { return window->Vivado()->IsConnected(); }, 30000), qPrintable(log()));
        QCOMPARE(window->GetProjectFile(), ProjectFile());

        // 1. Core Insertion, then ECO.
        QVERIFY(section.contains(QStringLiteral("**Core Insertion** on the toolbar, then **ECO** on the step bar")));
        window->Form()->action_Core_Insertion->trigger();
        auto* page = window->findChild<CoreInsertion*>();
        QVERIFY(page && page->isVisible());
        QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("eco_pushButton")), Qt::LeftButton);
        EcoUi* eco = page->EcoPage();
        QVERIFY(ZarTest::WaitFor([&] { return eco->isVisible(); }));
        auto* source = eco->findChild<SourceTableWidget*>(QStringLiteral("source_tableWidget"));
        auto* table = eco->findChild<EcoTableWidget*>(QStringLiteral("eco_tableWidget"));
        QVERIFY2(ZarTest::WaitFor([&] { return Column(source, 0) == QStringList{"u_counter/cnt[3..0]"}; }, 30000),
                 qPrintable(Column(source, 0).join(' ') + QLatin1Char('\n') + log() + boxes.join('\n')));
        QCOMPARE(Column(table, 1), QStringList{"u_counter/cnt[3..0]"});

        // 2. Refresh, open top and u_counter. A Refresh sets Eco Result back
        // to the netlist's probes, so the steps of the README change them
        // after it.
        QVERIFY(section.indexOf(QStringLiteral("Press **Refresh** in the Design Browser")) <
                section.indexOf(QStringLiteral("press **Disconnect**")));
        QTest::mouseClick(eco->findChild<QPushButton*>(QStringLiteral("refreshBrowser_pushButton")), Qt::LeftButton);
        auto* browser = eco->findChild<EcoDesignBrowserWidget*>(QStringLiteral("designBrowser_widget"));
        QVERIFY2(ZarTest::WaitFor([&] { return browser->View() != nullptr; }, 30000), qPrintable(log()));
        EcoDesignBrowserModel* model = browser->Model();
        EcoDesignBrowserTreeView* view = browser->View();
        const QModelIndex top = ChildNamed(model, QModelIndex(), QStringLiteral("top"));
        QVERIFY(top.isValid());
        view->expand(browser->Filter()->mapFromSource(top));
        const QModelIndex counter = ChildNamed(model, top, QStringLiteral("u_counter"));
        QVERIFY(counter.isValid());
        view->expand(browser->Filter()->mapFromSource(counter));
        const QModelIndex bus = ChildNamed(model, counter, QStringLiteral("p_0_in[3..0]"));
        QVERIFY(bus.isValid());
        view->selectionModel()->select(browser->Filter()->mapFromSource(bus), QItemSelectionModel::ClearAndSelect);
        std::unique_ptr<QMimeData> mime(view->SelectionMimeData());
        const QPoint row = table->visualRect(table->model()->index(0, 1)).center();
        // A drag lands only on a free row.
        QVERIFY(!table->DropNets(mime.get(), view, row));
        QCOMPARE(Column(table, 1), QStringList{"u_counter/cnt[3..0]"});

        // 3. Tick the row, Disconnect, drag p_0_in[3..0] onto it.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, row);
        QTest::mouseClick(eco->findChild<QPushButton*>(QStringLiteral("disconnect_pushButton")), Qt::LeftButton);
        QCOMPARE(Column(table, 1), QStringList{"<available>"});
        QVERIFY(table->DropNets(mime.get(), view, row));
        QCOMPARE(Column(table, 1), QStringList{"u_counter/p_0_in[3..0]"});

        // 4. The bitstream file, Run ECO, Apply.
        const QString bitstream = Local(QStringLiteral("/tmp/eco/top.bit"));
        QVERIFY(section.contains(QStringLiteral("Type a bitstream file, `/tmp/eco/top.bit`")));
        auto* bitstreamEdit = eco->findChild<QLineEdit*>(QStringLiteral("bitstreamFile_lineEdit"));
        bitstreamEdit->clear();
        QTest::keyClicks(bitstreamEdit, bitstream);
        QTest::mouseClick(eco->findChild<QPushButton*>(QStringLiteral("runEco_pushButton")), Qt::LeftButton);
        QVERIFY2(ZarTest::WaitFor([&] { return !boxes.filter(QStringLiteral("ECO flow finished successfully.")).isEmpty(); },
                                  120000),
                 qPrintable(log() + boxes.join('\n')));
        QVERIFY2(tasks.contains(QStringLiteral("p_0_in")), qPrintable(tasks));
        // Nothing else asked the user anything.
        QVERIFY2(boxes.size() == 1, qPrintable(boxes.join(QStringLiteral("\n--\n"))));
        for (const char* step : {"Reconnecting probes...", "Routing nets...", "Generating bitstream...",
                                 "Updating project file..."}) {
            QVERIFY(section.contains(QLatin1String(step)));
            QVERIFY2(log().contains(QLatin1String(step)), qPrintable(log()));
        }
        QVERIFY(QFileInfo(bitstream).size() > 0);
        // The design's probe pins are on the new nets.
        QString net;
        QCOMPARE(window->Vivado()->SendCmd(QStringLiteral("get_property NET [get_pins {u0_dbg/cu0_dg0_Trig[2]}]"), &net),
                 0);
        QCOMPARE(net, QStringLiteral("u_counter/p_0_in[2]"));

        // The project file, as the next program reads it.
        CfgDB saved;
        QCOMPARE(saved.Load(ProjectFile(), true), 0u);
        QCOMPARE(saved.CoreInsertion()->EcoId(), quint16(1));
        const CfgDBDataGroup* group = saved.CoreInsertion()->CaptureUnits()->CaptureUnitAt(0)->DataGroupAt(0);
        QCOMPARE(group->NrOfSignals(), 1);
        QCOMPARE(group->SignalAt(0)->Probe()->Name(), QStringLiteral("u_counter/p_0_in[3..0]"));
    }

    // The Tcl example's capture.tcl with the changed project, against the
    // stand-in unit: the capture's database holds the probe the ECO
    // connected.
    void nextCaptureHoldsTheNewProbe()
    {
        const QString capture = ReadmeText::Blocks(ReadmeText::Section(QStringLiteral("### A Tcl shell example")),
                                                   QStringLiteral("tcl"))
                                    .value(0);
        QVERIFY(capture.contains(QStringLiteral("start_single_capture")));
        const QString script = root + QStringLiteral("/capture.tcl");
        QVERIFY(WriteFile(script, capture.toUtf8()));

        QFile config(ZarTest::SourceDir() + QStringLiteral("/standins/unit/demo-unit.json"));
        QVERIFY(config.open(QIODevice::ReadOnly));
        DruneStandinProcess unit(root + QStringLiteral("/unit"));
        unit.config = QJsonDocument::fromJson(config.readAll()).object();
        unit.config[QStringLiteral("captureStepMs")] = 20;
        QVERIFY2(unit.Start(), qPrintable(unit.Output()));

        QStringList arguments = Arguments(QStringLiteral("build/bin/Kernwell -ui_mode shell -project"));
        QCOMPARE(arguments.value(3), ProjectFile());
        QVERIFY(arguments.endsWith(QStringLiteral("capture.tcl")));
        arguments.last() = script;
        QProcessEnvironment environment = Environment();
        environment.insert(QStringLiteral("ZAR_TEST_UNIT_PORTS"), QStringLiteral("dmt=%1 kh=%2 discovery=%3")
                                                                      .arg(unit.DmtPort())
                                                                      .arg(unit.KhPort())
                                                                      .arg(unit.DiscoveryPort()));
        QProcess program;
        StartInOwnGroup(program, ZarTest::BinaryDir() + QStringLiteral("/bin/Kernwell"), arguments, environment);
        const auto end = qScopeGuard([&] { KillGroup(program); });
        const QString output = WaitForEnd(program, 120000);
        QVERIFY2(program.state() == QProcess::NotRunning, "the script did not reach its exit");
        QCOMPARE(program.exitCode(), 0);

        QVERIFY(section.contains(QStringLiteral("`HOME/sessions/session_1/road/cu0_dg0.sdf`")));
        const QString database = unit.HomeFolder() + QStringLiteral("/sessions/session_1/road/cu0_dg0.sdf");
        SdfIntf sdf;
        QVERIFY2(sdf.Open(new SdfFileLocal(database)) == 0, qPrintable(database + QLatin1Char('\n') + output));
        QStringList names;
        sdf.Lock(false);
        for (const SdfSignal* signal : sdf.Signals())
            names << signal->name;
        sdf.Unlock();
        QVERIFY2(names.contains(QStringLiteral("u_counter/p_0_in[3..0]")), qPrintable(names.join(' ')));
        QVERIFY2(!names.contains(QStringLiteral("u_counter/cnt[3..0]")), qPrintable(names.join(' ')));
    }
};

ZAR_TEST(ReadmeEcoRoadTest)
#include "tst_readmeeco.moc"
