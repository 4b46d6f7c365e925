// A Kernwell project kept true through the window and the program: every
// setting of the capture-unit page set through its widgets at an unusual
// value (the top of each range, counters beyond an int, Bypass, the second
// data group, an odd unit name), saved with Ctrl+S, opened by Kernwell in a
// new process whose script reads every setting back and saves again, byte
// for byte the same, and once more by a third process. A Save As that
// cannot write says the system's reason.

#include "ZarTest.h"

#include "app/MainWindow.h"
#include "app/MainWindowForm.h"
#include "common/AppEdition.h"
#include "common/AppKeys.h"
#include "common/AppState.h"
#include "common/ZarLogWidget.h"
#include "common/ZarMsgBox.h"
#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBCaptureUnitSettings.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBCoreInsertion.h"
#include "config/CfgDBDataGroup.h"
#include "config/CfgDBDesignDebugging.h"
#include "config/CfgDBProbesDictionary.h"
#include "debugging/CaptureSettingsWidget.h"
#include "debugging/DesignDebugging.h"
#include "debugging/DesignDebuggingSingleCaptureUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace {

const QString UnitName = QStringLiteral("R&D <unit> \u00e9t\u00e9");

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A Drune project of one capture unit with a 32-bit event counter, storage
// qualification, a FIFO of 4096 samples and two data groups.
bool WriteProject(const QString& path)
{
    CfgDB project;
    project.SetVendorName(QStringLiteral("AMD"));
    project.SetTargetPlatformByName(QStringLiteral("Drune"));
    CfgDBProbesDictionary* dict = project.ProbesDictionary();
    CfgDBCaptureUnit* unit = project.CoreInsertion()->CaptureUnits()->AddCaptureUnit(true);
    unit->SetName(UnitName);
    unit->SetCounterWidth(32);
    unit->SetStorageQualification(true);
    unit->SetFifoDepth(4096);
    unit->SetSamplingClock(QStringLiteral("clk"));
    unit->SetSamplingFrequency(Q_UINT64_C(250000000));
    unit->DataGroupAt(0)->AddSignal(new CfgDBCaptureUnitSignal(dict->AddProbe(QStringLiteral("bus"), 8)));
    CfgDBDataGroup* second = unit->AddDataGroup();
    second->SetName(QStringLiteral("wide & odd"));
    second->AddSignal(new CfgDBCaptureUnitSignal(dict->AddProbe(QStringLiteral("wide"), 64)));
    unit->UpdateMaxGroupWidths();
    project.DesignDebugging()->SyncCaptureUnits(*project.CoreInsertion()->CaptureUnits());
    return project.Save(path) == 0;
}

std::unique_ptr<MainWindow> NewKernwellWindow()
{
    AppEdition::Set(AppEdition::Kernwell);
    AppState* state = AppState::Instance();
    for (const QString& key : {AppKey::DruneConnected, AppKey::ProbeConnected, AppKey::ProbeUsed, AppKey::IpConnected,
                               AppKey::IpIdRead, AppKey::IpValidId})
        state->setValue(key, QVariant());
    state->setValue(AppKey::DruneConnected, false);
    return std::make_unique<MainWindow>();
}

void Enter(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Tab);
}

template <typename T>
T* Child(QWidget* parent, const char* name)
{
    return parent->findChild<T*>(QLatin1String(name));
}

// The values a script in another process reads back, one "name=value" per
// line, and the project it saves.
const char* const ReadScript =
    "dialogs false\n"
    "set out [open [file join [file dirname [info script]] values.txt] w]\n"
    "select_design_debugging\n"
    "select_debugging_cu {R&D <unit> \xc3\xa9t\xc3\xa9}\n"
    "puts $out \"data_group=[get_debugging_data_group_name]\"\n"
    "set_property context design_debugging.capture_unit.capture_control.data\n"
    "foreach p {transfer_mode number_of_captures samples_per_capture manual_data_download disable_wave_encoding} {\n"
    "    puts $out \"$p=[get_property $p]\"\n"
    "}\n"
    "set_property context design_debugging.capture_unit.capture_control.trigger\n"
    "foreach p {trigger_position trigger_counter_enable trigger_counter_value qualification_counter_enable\n"
    "           qualification_counter_value cross_triggering} {\n"
    "    puts $out \"$p=[get_property $p]\"\n"
    "}\n"
    "close $out\n"
    "save_project\n"
    "exit\n";

const QStringList ExpectedValues{
    "data_group=wide & odd",
    "transfer_mode=stream",
    "number_of_captures=4294967295",
    "samples_per_capture=123456789",
    "manual_data_download=true",
    "disable_wave_encoding=true",
    "trigger_position=99999",
    "trigger_counter_enable=true",
    "trigger_counter_value=4294967296",
    "qualification_counter_enable=true",
    "qualification_counter_value=3000000000",
    "cross_triggering=Bypass",
};

// Kernwell in shell mode on the project with the read-back script; the
// values it read, empty when it did not run to its end.
QStringList ReadInAnotherProcess(const QString& project, QString* errors)
{
    const QString folder = QFileInfo(project).absolutePath();
    const QString script = folder + QStringLiteral("/read.tcl");
    QFile::remove(folder + QStringLiteral("/values.txt"));
    if (!WriteBytes(script, ReadScript))
        return {};
    QProcess kernwell;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ZAR_TEST_VERSION_URL"), QStringLiteral("https://127.0.0.1:1/ZdVersion.xml"));
    env.insert(QStringLiteral("ZAR_TEST_VERSION_TIMEOUT_MS"), QStringLiteral("2000"));
    kernwell.setProcessEnvironment(env);
    kernwell.start(ZarTest::BinaryDir() + QStringLiteral("/bin/Kernwell"),
                   {QStringLiteral("-ui_mode"), QStringLiteral("shell"), QStringLiteral("-project"), project,
                    QStringLiteral("-source"), script});
    if (!kernwell.waitForStarted(10000) || !kernwell.waitForFinished(60000)) {
        kernwell.kill();
        kernwell.waitForFinished(5000);
    }
    *errors = QString::fromLocal8Bit(kernwell.readAllStandardError());
    if (kernwell.exitStatus() != QProcess::NormalExit || kernwell.exitCode() != 0)
        return {};
    return QString::fromUtf8(ReadBytes(folder + QStringLiteral("/values.txt"))).split(QLatin1Char('\n'),
                                                                                       Qt::SkipEmptyParts);
}

QDomElement CaptureUnitElement(QDomDocument& doc, const QByteArray& bytes)
{
    doc.setContent(bytes);
    return doc.documentElement()
        .firstChildElement(QStringLiteral("DesignDebugging"))
        .firstChildElement(QStringLiteral("CaptureUnitSettings"))
        .firstChildElement(QStringLiteral("CaptureUnit"));
}

}  // namespace

class ProjectRoundTripTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { MainWindow::SetApplicationFolder(ZarTest::BinaryDir() + QStringLiteral("/bin")); }

    void everyCaptureSettingSurvivesTwoProcesses()
    {
        // No blank in the path: the command line is cut at blanks.
        QTemporaryDir folder(ZarTest::ScratchDir() + QStringLiteral("/roundtrip-XXXXXX"));
        const QString path = folder.filePath(QStringLiteral("odd.dpf"));
        QVERIFY(WriteProject(path));
        const QByteArray untouched = ReadBytes(path);
        {
            auto window = NewKernwellWindow();
            window->show();
            QCOMPARE(window->LoadProjectFile(path, false, true, false), 0u);
            window->Form()->action_Design_Debugging->trigger();
            auto* page = window->findChild<DesignDebugging*>();
            QVERIFY(page);
            QCOMPARE(page->SelectCaptureUnit(UnitName), 0);
            DesignDebuggingSingleCaptureUnit* unitPage = page->Page(0);
            QWidget* panel = unitPage->CaptureSettings();

            auto* groups = Child<QComboBox>(unitPage, "dataGroup_comboBox");
            QVERIFY(groups);
            groups->setCurrentIndex(groups->findText(QStringLiteral("wide & odd")));
            Child<QComboBox>(panel, "transferMode_comboBox")->setCurrentIndex(1);
            Enter(Child<QLineEdit>(panel, "numberOfSegments_lineEdit"), QStringLiteral("4294967295"));
            Enter(Child<QLineEdit>(panel, "samplesPerSegmentStreaming_lineEdit"), QStringLiteral("123456789"));
            Child<QCheckBox>(panel, "manualDataDownload_checkBox")->click();
            Child<QCheckBox>(panel, "disableWaveEncoding_checkBox")->click();
            Enter(Child<QLineEdit>(panel, "triggerPosition_lineEdit"), QStringLiteral("99999"));
            Child<QCheckBox>(panel, "triggerCounter_checkBox")->click();
            Enter(Child<QLineEdit>(panel, "triggerCounter_lineEdit"), QStringLiteral("4294967296"));
            Child<QCheckBox>(panel, "contiguousTriggerCounter_checkBox")->click();
            Child<QCheckBox>(panel, "qualificationCounter_checkBox")->click();
            Enter(Child<QLineEdit>(panel, "qualificationCounter_lineEdit"), QStringLiteral("3000000000"));
            Child<QCheckBox>(panel, "contiguousQualificationCounter_checkBox")->click();
            auto* cross = Child<QComboBox>(panel, "crossTriggeringMode_comboBox");
            cross->setCurrentIndex(cross->findText(QStringLiteral("Bypass")));

            // Qt's standard key saves.
            QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
            QVERIFY(ZarTest::WaitFor([&] { return ReadBytes(path) != untouched; }));
            window->close();
        }
        const QByteArray saved = ReadBytes(path);
        QDomDocument doc;
        const QDomElement e = CaptureUnitElement(doc, saved);
        const QMap<QString, QString> expected{{"TransferMode", "1"},
                                              {"NumberOfSegments", "4294967295"},
                                              {"SamplesPerSegmentStream", "123456789"},
                                              {"ManualDataDownload", "1"},
                                              {"DisableWaveEncoding", "1"},
                                              {"TriggerPosition", "99999"},
                                              {"TriggerCounterEnable", "1"},
                                              {"TriggerCounterValue", "4294967296"},
                                              {"TriggerCounterContiguous", "1"},
                                              {"QualificationCounterEnable", "1"},
                                              {"QualificationCounterValue", "3000000000"},
                                              {"QualificationCounterContiguous", "1"},
                                              {"CrossTriggering", "3"}};
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(e.attribute(it.key()), it.value());
        QCOMPARE(e.parentNode().toElement().attribute(QStringLiteral("DataGroup")), QStringLiteral("1"));

        // A new process shows every value and saves the same bytes; so does
        // the next one.
        QString errors;
        QCOMPARE(ReadInAnotherProcess(path, &errors), ExpectedValues);
        QCOMPARE(ReadBytes(path), saved);
        QCOMPARE(ReadInAnotherProcess(path, &errors), ExpectedValues);
        QCOMPARE(ReadBytes(path), saved);
    }

    // Save As to a place that cannot be written: the log says the system's
    // reason, and the project stays with its file.
    void failedSaveAsSaysWhy()
    {
        QTemporaryDir folder(ZarTest::ScratchDir() + QStringLiteral("/saveas-XXXXXX"));
        const QString path = folder.filePath(QStringLiteral("p.dpf"));
        QVERIFY(WriteProject(path));
        // A file where the target's folder would be.
        QVERIFY(WriteBytes(folder.filePath(QStringLiteral("blocked")), "a file"));
        auto window = NewKernwellWindow();
        QCOMPARE(window->LoadProjectFile(path, false, true, false), 0u);
        auto* log = window->findChild<ZarLogWidget*>();
        QVERIFY(log);
        const QString target = folder.filePath(QStringLiteral("blocked/p.dpf"));
        ZarMsgBox::setGuiEnabled(false);
        bool saved = true;
        window->SaveProjectFileAs(target, &saved);
        ZarMsgBox::setGuiEnabled(true);
        QVERIFY(!saved);
        // The message, and on its next line the system's reason.
        const QStringList lines = log->toPlainText().split(QLatin1Char('\n'));
        int at = -1;
        for (int i = 0; i < lines.size() && at < 0; ++i)
            if (lines.at(i).endsWith(QStringLiteral("Failed to open project file in write mode. (%1)").arg(target)))
                at = i;
        QVERIFY2(at >= 0 && at + 1 < lines.size() && lines.at(at + 1).endsWith(QStringLiteral(": Not a directory")),
                 qPrintable(log->toPlainText().right(1500)));
        QCOMPARE(window->GetProjectFile(), path);
        window->close();
    }
};

ZAR_TEST(ProjectRoundTripTest)
#include "tst_projectroundtrip.moc"
