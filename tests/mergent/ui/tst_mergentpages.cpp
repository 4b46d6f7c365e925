// The pages of the fusion tool's window one by one, as a user meets them:
// the input tab's values, colours and label, its signal tree, the input
// page's answers, the check of signals read from a file, the output list
// and its fields, the generation page's abort, and the File menu.
#include "MgProgramRun.h"
#include "MgWindowDriver.h"

#include "common/ZarLogWidget.h"
#include "common/ZarMsgBox.h"
#include "mergent/MgCmd.h"
#include "mergent/MgResultCodes.h"
#include "mergent/ui/InputFileWidget.h"
#include "mergent/ui/InputFilesTabWidget.h"
#include "mergent/ui/InputTree.h"
#include "mergent/ui/MgMainWindow.h"
#include "mergent/ui/OutputFileWidget.h"
#include "mergent/ui/OutputGenerationWidget.h"
#include "mergent/ui/OutputTree.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace MgTestUtil;
using namespace MgProgramRun;
using namespace MgWindowDriver;

namespace {

QString LabelText(QWidget* tab, const char* name)
{
    auto* label = tab->findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("(missing)");
}

QLineEdit* Field(QWidget* page, const char* name)
{
    return page->findChild<QLineEdit*>(QLatin1String(name));
}

QCheckBox* Box(QWidget* page, const char* name)
{
    return page->findChild<QCheckBox*>(QLatin1String(name));
}

// Sends a command to the window's handler as the pages and the generation
// do, and waits for it.
void Ask(MgMainWindow& window, MgCmd* cmd)
{
    MgCmdEmit emitter;
    QObject::connect(&emitter, &MgCmdEmit::Cmd, &window, &MgMainWindow::CmdHandler);
    SendMgCmd(&emitter, cmd, MgCmdWaitMode::Wait);
}

const QList<OutputSignalItem*>& OutputItems(MgMainWindow& window)
{
    return window.OutputPage()->Tree()->Model()->Items();
}

QStringList OutputNames(MgMainWindow& window)
{
    QStringList names;
    for (const OutputSignalItem* item : OutputItems(window))
        names << item->DisplayName();
    return names;
}

SignalSelection Selection(qint32 fileId, const QString& path, const QList<QPair<QString, int>>& signalOffsets)
{
    SignalSelection selection;
    selection.fileId = fileId;
    selection.path = path;
    for (const auto& s : signalOffsets)
        selection.Append(new SignalSelection::Signal{s.first, 1, quint32(s.second)});
    return selection;
}

// One signal at bit 0, captured once (timing counter 0): base.rawi,
// base.rawd and base.rawt; the rawi path.
QString OneSignalCapture(const QString& base, const QString& name, quint32 width, quint64 samples,
                         const QByteArray& records)
{
    RawCapturePlan plan;
    plan.signalList = {{name, width, 0}};
    plan.samplesPerCapture = samples;
    return WriteCapture(base, plan, records, 0);
}

}  // namespace

class MergentPagesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        RegisterMgErrorMessages();
        ZarMsgBox::setGuiEnabled(false);
        dir = FreshFolder(QStringLiteral("pages"));
    }

    // A bus with its bits below it; the columns as the header names them.
    void signalTreeShowsEachBusWithItsBits()
    {
        RawCapturePlan plan;
        plan.signalList = {{QStringLiteral("flag"), 1, 0}, {QStringLiteral("data"), 4, 7}};
        plan.samplesPerCapture = 10;
        const QString path = WriteCapture(dir + QStringLiteral("/bus"), plan, QByteArray(40, '\0'), 0);
        MgMainWindow window;
        InputFileWidget* tab = window.InputPage()->FileTab(0);
        EnterText(Field(tab, "rawDataInfoFile_lineEdit"), path);
        QAbstractItemModel* model = tab->Tree()->model();
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Signal Name"));
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Width"));
        QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Offset"));
        QCOMPARE(model->rowCount(model->index(0, 0)), 0);
        const QModelIndex data = model->index(1, 0);
        QCOMPARE(data.data().toString(), QStringLiteral("data"));
        QCOMPARE(model->index(1, 1).data().toUInt(), 4u);
        QCOMPARE(model->index(1, 2).data().toUInt(), 8u);
        QCOMPARE(model->index(1, 1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignHCenter | Qt::AlignVCenter));
        QStringList bits;
        for (int row = 0; row < model->rowCount(data); ++row)
            bits << QStringLiteral("%1@%2/%3")
                        .arg(model->index(row, 0, data).data().toString())
                        .arg(model->index(row, 2, data).data().toUInt())
                        .arg(model->index(row, 1, data).data().toUInt());
        QCOMPARE(bits, (QStringList{"data[3]@11/1", "data[2]@10/1", "data[1]@9/1", "data[0]@8/1"}));
        QCOMPARE(model->parent(model->index(0, 0, data)), data);
        // Nothing selected: "Add Selected Signals" adds nothing.
        tab->Tree()->AddSelectedSignals();
        QVERIFY(OutputItems(window).isEmpty());
    }

    // The values a tab shows of its file, and what a file that cannot be
    // read leaves.
    void tabShowsTheFilesValues()
    {
        RawCapturePlan plan;
        plan.signalList = {{QStringLiteral("a"), 8, 0}};
        plan.nrOfCaptures = 2;
        plan.samplesPerCapture = 50;
        plan.triggerPosition = 20;
        plan.triggerLatency = 4;
        plan.samplingFrequency = 125000000;
        plan.crossTriggerFrequency = 156250000;
        const QString path = WriteCapture(dir + QStringLiteral("/values"), plan, QByteArray(200, '\0'), 777);
        MgMainWindow window;
        InputFileWidget* tab = window.InputPage()->FileTab(0);
        QCOMPARE(LabelText(tab, "samplingClockValue_label"), QStringLiteral("-"));
        QCOMPARE(Field(tab, "addCustomOffset_lineEdit")->text(), QStringLiteral("0"));
        QVERIFY(Box(tab, "labelColor_checkBox")->isChecked());
        QVERIFY(Box(tab, "prefixWithFileLabel_checkBox")->isChecked());
        QVERIFY(!Box(tab, "selectAllSignals_checkBox")->isChecked());
        QVERIFY(!Box(tab, "ctMaster_checkBox")->isEnabled());
        EnterText(Field(tab, "rawDataInfoFile_lineEdit"), path);
        QCOMPARE(LabelText(tab, "samplingClockValue_label"), QStringLiteral("125 MHz"));
        QCOMPARE(LabelText(tab, "triggerLatencyValue_label"), QStringLiteral("4"));
        QCOMPARE(LabelText(tab, "nrOfCapturesValue_label"), QStringLiteral("2"));
        QCOMPARE(LabelText(tab, "samplesPerCaptureValue_label"), QStringLiteral("50"));
        QCOMPARE(LabelText(tab, "totalSamplesValue_label"), QStringLiteral("100"));
        QCOMPARE(LabelText(tab, "triggerPositionValue_label"), QStringLiteral("20"));
        QCOMPARE(LabelText(tab, "ctCounterFrequency_label"), QStringLiteral("156.25 MHz"));
        QCOMPARE(LabelText(tab, "ctCounterValue_label"), QStringLiteral("777"));
        QCOMPARE(tab->CounterFrequency(), quint64(156250000));
        QCOMPARE(tab->TotalSamples(), quint64(100));

        // Another path that cannot be read: an empty tree, values cleared,
        // and the file in use stays the one read last.
        EnterText(Field(tab, "rawDataInfoFile_lineEdit"), dir + QStringLiteral("/missing.rawi"));
        QVERIFY(!tab->Tree()->model());
        QCOMPARE(LabelText(tab, "totalSamplesValue_label"), QStringLiteral("-"));
        QCOMPARE(tab->FilePathInUse(), path);
        // Entered again, the same path is not read again.
        EnterText(Field(tab, "rawDataInfoFile_lineEdit"), dir + QStringLiteral("/missing.rawi"));
        QVERIFY(!tab->Tree()->model());
    }

    void megahertz_data()
    {
        QTest::addColumn<quint64>("hertz");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole megahertz") << quint64(125000000) << "125";
        QTest::newRow("a fraction") << quint64(156250000) << "156.25";
        QTest::newRow("one hertz") << quint64(1) << "1e-06";
        QTest::newRow("nothing") << quint64(0) << "0";
    }
    void megahertz()
    {
        QFETCH(quint64, hertz);
        QFETCH(QString, text);
        QCOMPARE(InputFileWidget::MegahertzText(hertz), text);
        if (!text.contains(QLatin1Char('e')))
            QCOMPARE(InputFileWidget::HertzOfMegahertz(text), hertz);
    }

    void megahertzTextToHertz_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint64>("hertz");
        QTest::newRow("trailing zeros") << "156.2500" << quint64(156250000);
        QTest::newRow("six decimals") << "0.000001" << quint64(1);
        QTest::newRow("more decimals than hertz") << "0.0000019" << quint64(1);
        QTest::newRow("no number") << "abc" << quint64(0);
    }
    void megahertzTextToHertz()
    {
        QFETCH(QString, text);
        QFETCH(quint64, hertz);
        QCOMPARE(InputFileWidget::HertzOfMegahertz(text), hertz);
    }

    void labelPaletteByFileId_data()
    {
        QTest::addColumn<int>("fileId");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("file id 2") << 2 << QColor(184, 160, 0);
        QTest::newRow("file id 9") << 9 << QColor(178, 100, 1);
        QTest::newRow("file id 8") << 8 << QColor(137, 33, 2);
    }
    void labelPaletteByFileId()
    {
        QFETCH(int, fileId);
        QFETCH(QColor, colour);
        InputFileWidget tab(fileId);
        QCOMPARE(tab.WriteRawFile(QString()).colour, colour);
    }

    // The label, its colour and the prefix reach the output's signals.
    void labelColourAndPrefixFollowTheTab()
    {
        const QString path =
            OneSignalCapture(dir + QStringLiteral("/label"), QStringLiteral("x"), 2, 4, QByteArray(8, '\0'));
        MgMainWindow window;
        InputFileWidget* tab = window.InputPage()->FileTab(0);
        EnterText(Field(tab, "rawDataInfoFile_lineEdit"), path);
        Box(tab, "selectAllSignals_checkBox")->click();
        QCOMPARE(OutputNames(window), QStringList{"File_1/x"});
        QCOMPARE(OutputItems(window).first()->colour, QColor(184, 160, 0));

        Box(tab, "labelColor_checkBox")->click();
        QCOMPARE(OutputItems(window).first()->colour, QApplication::palette().color(QPalette::Text));
        QVERIFY(!tab->findChild<QPushButton*>(QStringLiteral("labelColor_pushButton"))->isEnabled());

        EnterText(Field(tab, "fileLabel_lineEdit"), QStringLiteral("Unit_A"));
        QCOMPARE(OutputNames(window), QStringList{"Unit_A/x"});
        // The label takes letters, digits and "_" only, and never nothing.
        EnterText(Field(tab, "fileLabel_lineEdit"), QStringLiteral("a b"));
        QCOMPARE(Field(tab, "fileLabel_lineEdit")->text(), QStringLiteral("ab"));
        Field(tab, "fileLabel_lineEdit")->clear();
        QTest::keyClick(Field(tab, "fileLabel_lineEdit"), Qt::Key_Return);
        QCOMPARE(OutputNames(window), QStringList{"ab/x"});
        Box(tab, "prefixWithFileLabel_checkBox")->click();
        QCOMPARE(OutputNames(window), QStringList{"x"});
        // Unchecking select-all takes the file's signals out again.
        Box(tab, "selectAllSignals_checkBox")->click();
        QVERIFY(OutputItems(window).isEmpty());
    }

    // Tabs read with the ids 3 and 5: the next tab is File 5, id 6; the
    // last tab cannot be removed.
    void tabsReadFromAConfiguration()
    {
        MgConfig config;
        config.inputs
            << Input(3, OneSignalCapture(dir + QStringLiteral("/t3"), QStringLiteral("s"), 8, 4, QByteArray(8, '\0')),
                     "T3")
            << Input(5, OneSignalCapture(dir + QStringLiteral("/t5"), QStringLiteral("s"), 8, 4, QByteArray(8, '\0')),
                     "T5");
        MgMainWindow window;
        QVERIFY(!window.LoadConfigFile(Write(dir + QStringLiteral("/ids.mgc"), config)).HasError());
        InputFilesTabWidget* tabs = window.InputPage();
        QCOMPARE(tabs->tabText(0), QStringLiteral("File 2"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("File 4"));
        QCOMPARE(tabs->TabCounter(), 5);
        tabs->TabButton(2)->click();
        QCOMPARE(tabs->tabText(2), QStringLiteral("File 5"));
        QCOMPARE(tabs->FileTab(2)->FileId(), 6);

        MgMainWindow fresh;
        QVERIFY(!fresh.InputPage()->TabButton(0)->isEnabled());
        fresh.InputPage()->RemoveTab(0, false);
        QCOMPARE(fresh.InputPage()->FileTabCount(), 1);
    }

    // What the generation and the output page ask of the input page.
    void inputPageAnswersRanges()
    {
        MgConfig config;
        config.inputs << Input(2,
                               OneSignalCapture(dir + QStringLiteral("/long"), QStringLiteral("s"), 8, 1000,
                                                QByteArray(2000, '\0')),
                               "L")
                      << Input(3,
                               OneSignalCapture(dir + QStringLiteral("/short"), QStringLiteral("s"), 8, 800,
                                                QByteArray(1600, '\0')),
                               "S");
        MgMainWindow window;
        QVERIFY(!window.LoadConfigFile(Write(dir + QStringLiteral("/ranges.mgc"), config)).HasError());

        QString range;
        QString message;
        Ask(window, new MgCmdGetAllSamplesRange({2, 3}, &range, &message));
        QCOMPARE(range, QStringLiteral("0-799"));
        QCOMPARE(message, QStringLiteral("Limited file '%1' to 800 samples.").arg(dir + QStringLiteral("/long.rawi")));
        Ask(window, new MgCmdGetAllSamplesRange({2}, &range, nullptr));
        QCOMPARE(range, QStringLiteral("0-999"));

        ZarRes past;
        Ask(window, new MgCmdCheckRange({2}, 0, 1000, &past));
        QCOMPARE(past.Codes(), QList<quint32>{MgCode::OutOfRange});
        QCOMPARE(past.Entry(0).text, QStringLiteral("Sample 1000 is out of range for file '%1'.")
                                         .arg(dir + QStringLiteral("/long.rawi")));
        ZarRes within;
        Ask(window, new MgCmdCheckRange({2}, 0, 999, &within));
        QVERIFY(within.IsEmpty());

        QList<FusionCaptureSettings> settings;
        Ask(window, new MgCmdGetCaptureSettings(&settings));
        QCOMPARE(settings.size(), 2);
        QCOMPARE(settings.at(1).fileId, 3);
        QCOMPARE(settings.at(1).samplesPerCapture, quint64(800));

        bool used = false;
        Ask(window, new MgCmdIsFileUsed(dir + QStringLiteral("/short.rawi"), &used));
        QVERIFY(used);
    }

    // Output signals read from a file are checked against the tabs: a
    // signal of a missing file is reported by name, two rows of one input
    // signal find it once, a signal the file lacks is not found.
    void signalsReadFromAFileAreChecked()
    {
        MgConfig config;
        config.inputs << Input(
            2, OneSignalCapture(dir + QStringLiteral("/chk"), QStringLiteral("a"), 8, 4, QByteArray(8, '\0')), "C");
        config.inputs[0].useColour = false;
        config.output.signalList << MgOutputSignalConfig{QStringLiteral("a"), 8, 0, 2}
                                 << MgOutputSignalConfig{QStringLiteral("a"), 8, 0, 2}
                                 << MgOutputSignalConfig{QStringLiteral("b"), 8, 0, 2};
        MgMainWindow window;
        QVERIFY(!window.LoadConfigFile(Write(dir + QStringLiteral("/check.mgc"), config)).HasError());
        const QList<OutputSignalItem*>& items = OutputItems(window);
        QCOMPARE(items.size(), 3);
        QVERIFY(items.at(0)->found);
        QVERIFY(!items.at(1)->found);
        QVERIFY(!items.at(2)->found);
        QCOMPARE(items.at(0)->sourceFile, dir + QStringLiteral("/chk.rawi"));
        QCOMPARE(items.at(0)->DisplayName(), QStringLiteral("C/a"));
        // A file that does not use its colour gives the text colour.
        QCOMPARE(items.at(0)->colour, QApplication::palette().color(QPalette::Text));

        config.output.signalList << MgOutputSignalConfig{QStringLiteral("lost"), 8, 0, 7};
        const ZarRes res = window.LoadConfigFile(Write(dir + QStringLiteral("/lost.mgc"), config));
        QCOMPARE(res.Codes(), QList<quint32>{MgCode::InputFileMissing});
        QCOMPARE(res.Entry(0).text, QStringLiteral("Configuration file corrupted.\nInput file not found for signal 'lost'."));
        QCOMPARE(window.ConfigPath(), dir + QStringLiteral("/check.mgc"));
    }

    // The output list: one row per signal of a file, sorted by file and
    // offset; removals by name stop once the names are used up.
    void outputListAddsSortsAndRemoves()
    {
        MgMainWindow window;
        OutputTreeModel* model = window.OutputPage()->Tree()->Model();
        model->AddSignals(Selection(3, QStringLiteral("/f.rawi"), {{"c", 5}, {"a", 1}}));
        model->AddSignals(Selection(2, QStringLiteral("/g.rawi"), {{"a", 9}, {"a", 3}, {"b", 4}}));
        // The same signal of the same file under another id is one signal.
        model->AddSignals(Selection(4, QStringLiteral("/f.rawi"), {{"c", 5}}));
        QCOMPARE(OutputNames(window), (QStringList{"a", "b", "a", "a", "c"}));
        QCOMPARE(OutputItems(window).at(0)->offset, 3);

        const QStringList twice{QStringLiteral("a"), QStringLiteral("a")};
        Ask(window, new MgCmdRemoveSignals(2, &twice));
        QCOMPARE(OutputNames(window), (QStringList{"b", "a", "c"}));
        // Once removed, a signal can be added again.
        model->AddSignals(Selection(2, QStringLiteral("/g.rawi"), {{"a", 3}}));
        QCOMPARE(OutputNames(window).size(), 4);

        auto picked = PickFromMenu(QStringLiteral("Remove All Signals"));
        window.OutputPage()->Tree()->ShowContextMenu(QPoint(5, 5));
        QVERIFY(*picked);
        QVERIFY(OutputItems(window).isEmpty());
    }

    void sampleFieldsTakeSixtyFourBitNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("state");
        QTest::newRow("empty") << "" << int(QValidator::Intermediate);
        QTest::newRow("largest") << "9223372036854775807" << int(QValidator::Acceptable);
        QTest::newRow("one more") << "9223372036854775808" << int(QValidator::Invalid);
        QTest::newRow("minus sign") << "-1" << int(QValidator::Invalid);
        QTest::newRow("trailing letters") << "12a" << int(QValidator::Invalid);
        QTest::newRow("plus sign") << "+5" << int(QValidator::Acceptable);
    }
    void sampleFieldsTakeSixtyFourBitNumbers()
    {
        QFETCH(QString, text);
        QFETCH(int, state);
        MgMainWindow window;
        QLineEdit* first = Field(window.OutputPage(), "firstSample_lineEdit");
        int pos = 0;
        QCOMPARE(int(first->validator()->validate(text, pos)), state);
        // The fields are for a chosen range only.
        QVERIFY(!first->isEnabled());
        window.OutputPage()->findChild<QComboBox*>(QStringLiteral("range_comboBox"))->setCurrentIndex(1);
        QVERIFY(first->isEnabled() && Field(window.OutputPage(), "lastSample_lineEdit")->isEnabled());
    }

    // The output check makes the output's folder; the old output stays
    // (the run replaces it only once it is done), and one that cannot be
    // replaced, a folder of its name, is refused.
    void outputCheckMakesTheFolderAndKeepsOldOutput()
    {
        MgConfig config;
        config.inputs << Input(
            2, OneSignalCapture(dir + QStringLiteral("/in"), QStringLiteral("s"), 8, 10, QByteArray(20, '\x07')), "I");
        config.output.fileName = dir + QStringLiteral("/new/deep/out.sdf");
        config.output.format = MgOutputFileConfig::RawFilePair;
        config.output.alignOnClocks = false;
        config.output.signalList << MgOutputSignalConfig{QStringLiteral("s"), 8, 0, 2};
        MgMainWindow window;
        QVERIFY(!window.LoadConfigFile(Write(dir + QStringLiteral("/out.mgc"), config)).HasError());
        QVERIFY(window.OutputPage()->OutputFileNames() ==
                (QStringList{dir + QStringLiteral("/new/deep/out.rawd"), dir + QStringLiteral("/new/deep/out.rawi")}));
        ZarRes checked;
        Ask(window, new MgCmdCheckOutputConfig(&checked));
        QVERIFY(checked.IsEmpty());
        QVERIFY(QDir(dir + QStringLiteral("/new/deep")).exists());
        QVERIFY(WriteFile(dir + QStringLiteral("/new/deep/out.rawi"), "old"));
        Ask(window, new MgCmdCheckOutputConfig(&checked));
        QVERIFY(checked.IsEmpty());
        QCOMPARE(ReadAll(dir + QStringLiteral("/new/deep/out.rawi")), QByteArray("old"));
        QVERIFY(QDir().mkpath(dir + QStringLiteral("/new/deep/out.rawd/inner")));
        Ask(window, new MgCmdCheckOutputConfig(&checked));
        QCOMPARE(checked.Codes(), QList<quint32>{MgCode::OutputDelete});
        QCOMPARE(checked.Entry(0).text,
                 QStringLiteral("Failed to delete output file '%1/new/deep/out.rawd'.").arg(dir));
    }

    // Abort during a run: "Aborting..." in the log, the run ends aborted
    // and leaves no output.
    void abortEndsTheRun()
    {
        MgConfig config;
        config.inputs << Input(2,
                               OneSignalCapture(dir + QStringLiteral("/big"), QStringLiteral("s"), 16, 200000,
                                                QByteArray(400000, '\x01')),
                               "B");
        config.output.fileName = dir + QStringLiteral("/big.sdf");
        config.output.alignOnClocks = false;
        config.output.signalList << MgOutputSignalConfig{QStringLiteral("s"), 16, 0, 2};
        MgMainWindow window;
        QVERIFY(!window.LoadConfigFile(Write(dir + QStringLiteral("/abort.mgc"), config)).HasError());
        QSignalSpy ended(window.GenerationPage(), &OutputGenerationWidget::RunEnded);
        auto* run = window.GenerationPage()->findChild<QPushButton*>(QStringLiteral("run_pushButton"));
        run->click();
        QCOMPARE(run->text(), QStringLiteral("Abort"));
        window.RequestAbort();
        QVERIFY(!run->isEnabled());
        QVERIFY(ZarTest::WaitFor([&] { return ended.count() == 1; }, 60000));
        QVERIFY(!ended.first().first().toBool());
        const QString log = window.GenerationPage()->LogWidget()->toPlainText();
        QVERIFY(log.contains(QStringLiteral("Info : Aborting...")));
        QVERIFY(log.endsWith(QStringLiteral("Generation aborted")));
        QCOMPARE(window.GenerationPage()->StepText(), QStringLiteral("Generation aborted"));
        QVERIFY(run->isEnabled() && run->text() == QStringLiteral("Run"));
        QVERIFY(!QFile::exists(dir + QStringLiteral("/big.sdf")));
    }

    // File > Close empties the pages and the title, keeps the path; File >
    // Load cancelled changes nothing.
    void fileMenuCloseAndCancelledLoad()
    {
        MgConfig config;
        config.inputs << Input(
            2, OneSignalCapture(dir + QStringLiteral("/m"), QStringLiteral("s"), 8, 4, QByteArray(8, '\0')), "M");
        const QString cfg = Write(dir + QStringLiteral("/menu.mgc"), config);
        ZarMsgBox::setGuiEnabled(true);
        MgMainWindow window;
        window.show();
        QVERIFY(!window.LoadConfigFile(cfg).HasError());
        const QString loaded = window.ConfigToString();

        auto cancelled = WhenModal<QFileDialog>([](QFileDialog* dialog) { QMetaObject::invokeMethod(dialog, "reject"); });
        window.Action("action_LoadConfig")->trigger();
        QVERIFY(*cancelled);
        QCOMPARE(window.ConfigToString(), loaded);
        QCOMPARE(window.windowTitle(), QStringLiteral("Mergent - %1").arg(cfg));

        window.Action("action_Close")->trigger();
        QCOMPARE(window.windowTitle(), QStringLiteral("Mergent"));
        QCOMPARE(window.ConfigPath(), cfg);
        QCOMPARE(window.InputPage()->FileTabCount(), 1);
        QVERIFY(window.InputPage()->FileTab(0)->FilePathInUse().isEmpty());
        QVERIFY(!window.IsModified());
        ZarMsgBox::setGuiEnabled(false);
        window.hide();
    }

private:
    QString dir;
};

ZAR_TEST(MergentPagesTest)
#include "tst_mergentpages.moc"
