// The fusion tool's window as a user works with it, offscreen: files
// entered in input tabs, bits picked in their signal trees and dragged or
// added to the output, signals removed, tabs closed, the configuration
// saved and run; and the headless program on the saved file writes the
// same bytes.
#include "FileSizeLimit.h"
#include "MgProgramRun.h"
#include "MgWindowDriver.h"
#include "UnknownElements.h"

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
#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"
#include "sdf/SdfSignal.h"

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

QLineEdit* PathField(InputFileWidget* tab)
{
    return tab->findChild<QLineEdit*>(QStringLiteral("rawDataInfoFile_lineEdit"));
}

// The output list as the user reads it: display name of every row.
QStringList OutputNames(MgMainWindow& window)
{
    QStringList names;
    for (const OutputSignalItem* item : window.OutputPage()->Tree()->Model()->Items())
        names << item->DisplayName();
    return names;
}

// The index of a row of an input tree by its name (bits under their bus).
QModelIndex RowNamed(InputTree* tree, const QString& name)
{
    QAbstractItemModel* model = tree->model();
    for (int row = 0; model && row < model->rowCount(); ++row) {
        const QModelIndex top = model->index(row, 0);
        if (top.data().toString() == name)
            return top;
        for (int bit = 0; bit < model->rowCount(top); ++bit) {
            const QModelIndex child = model->index(bit, 0, top);
            if (child.data().toString() == name)
                return child;
        }
    }
    return QModelIndex();
}

QStringList SdfNames(const QString& path)
{
    QStringList names;
    SdfIntf sdf;
    if (sdf.Open(new SdfFileLocal(path)) != 0)
        return names;
    for (quint32 id = 1; id < 64; ++id) {
        if (const SdfSignal* s = sdf.SignalById(id))
            names << s->name;
    }
    return names;
}

bool RunInWindow(MgMainWindow& window, bool* succeeded)
{
    QSignalSpy ended(window.GenerationPage(), &OutputGenerationWidget::RunEnded);
    window.GenerationPage()->findChild<QPushButton*>(QStringLiteral("run_pushButton"))->click();
    if (!ZarTest::WaitFor([&] { return ended.count() == 1; }, 60000))
        return false;
    *succeeded = ended.first().first().toBool();
    return true;
}

}  // namespace

class MergentWindowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        RegisterMgErrorMessages();
        ZarMsgBox::setGuiEnabled(true);
        dir = FreshFolder(QStringLiteral("window"));
        // Unit A: cnt (8 bits), then flag (1 bit); unit B: data (12 bits);
        // unit C: extra (4 bits). All at 100 MHz, triggered at 100.
        RawCapturePlan a;
        a.signalList = {{QStringLiteral("cnt"), 8, 0}, {QStringLiteral("flag"), 1, 0}};
        a.samplesPerCapture = 1000;
        a.triggerPosition = 100;
        QByteArray recA;
        for (int n = 0; n < 1000; ++n)
            recA += char(n & 0xFF), recA += char((n / 7) & 1);
        pathA = WriteCapture(dir + QStringLiteral("/unitA"), a, recA, 1000);
        RawCapturePlan b;
        b.signalList = {{QStringLiteral("data"), 12, 0}};
        b.samplesPerCapture = 1000;
        b.triggerPosition = 100;
        QByteArray recB;
        for (int n = 0; n < 1000; ++n)
            recB += char((n * 3) & 0xFF), recB += char(((n * 3) >> 8) & 0x0F);
        pathB = WriteCapture(dir + QStringLiteral("/unitB"), b, recB, 1040);
        RawCapturePlan c;
        c.signalList = {{QStringLiteral("extra"), 4, 0}};
        c.samplesPerCapture = 1000;
        c.triggerPosition = 100;
        pathC = WriteCapture(dir + QStringLiteral("/unitC"), c, QByteArray(2000, '\x05'), 1020);
        QVERIFY(!pathA.isEmpty() && !pathB.isEmpty() && !pathC.isEmpty());
    }
    void cleanup() { ZarMsgBox::setGuiEnabled(false); }

    // The whole road of a user, then the headless program on the file the
    // user saved: the same output, byte for byte.
    void configureSaveRunAndRunAgainHeadless()
    {
        MgMainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        InputFilesTabWidget* tabs = window.InputPage();

        // Two files, each in a tab of its own.
        EnterText(PathField(tabs->FileTab(0)), pathA);
        tabs->TabButton(1)->click();
        QCOMPARE(tabs->FileTabCount(), 2);
        EnterText(PathField(tabs->FileTab(1)), pathB);
        QCOMPARE(tabs->FileTab(0)->FilePathInUse(), pathA);
        QCOMPARE(tabs->FileTab(1)->FilePathInUse(), pathB);

        // Two bits of cnt picked in the first tree and dragged over.
        tabs->setCurrentIndex(0);
        InputTree* treeA = tabs->FileTab(0)->Tree();
        treeA->expandAll();
        ClickRow(treeA, RowNamed(treeA, QStringLiteral("cnt[1]")));
        ClickRow(treeA, RowNamed(treeA, QStringLiteral("cnt[0]")), Qt::ControlModifier);
        ClickRow(treeA, RowNamed(treeA, QStringLiteral("flag")), Qt::ControlModifier);
        std::unique_ptr<QMimeData> dragged(DragRow(treeA, RowNamed(treeA, QStringLiteral("cnt[0]"))));
        QVERIFY(dragged->hasFormat(QStringLiteral("InputTree/Signals")));
        QCOMPARE(dragged->text(), QStringLiteral("SelectedSignals"));
        OutputFileWidget* output = window.OutputPage();
        QVERIFY(Drop(output, dragged.get(), output->Tree()->geometry().center()));
        QCOMPARE(OutputNames(window), (QStringList{"File_1/cnt[0]", "File_1/cnt[1]", "File_1/flag"}));

        // The whole data signal of the second tree, by its context menu.
        tabs->setCurrentIndex(1);
        InputTree* treeB = tabs->FileTab(1)->Tree();
        ClickRow(treeB, RowNamed(treeB, QStringLiteral("data")));
        auto picked = PickFromMenu(QStringLiteral("Add Selected Signals"));
        treeB->ShowContextMenu(treeB->visualRect(RowNamed(treeB, QStringLiteral("data"))).center());
        QVERIFY(*picked);
        QCOMPARE(OutputNames(window), (QStringList{"File_1/cnt[0]", "File_1/cnt[1]", "File_1/flag", "File_2/data"}));
        // The same signals dropped once more are listed once.
        QVERIFY(Drop(output, dragged.get(), output->Tree()->geometry().center()));
        QCOMPARE(OutputNames(window).size(), 4);

        // One removed with the Delete key.
        OutputTree* outTree = output->Tree();
        ClickRow(outTree, outTree->model()->index(1, 0));
        QTest::keyClick(outTree, Qt::Key_Delete);
        QCOMPARE(OutputNames(window), (QStringList{"File_1/cnt[0]", "File_1/flag", "File_2/data"}));

        // A third tab whose signals join the output, then its removal:
        // refused first, answered Yes then.
        tabs->TabButton(2)->click();
        EnterText(PathField(tabs->FileTab(2)), pathC);
        tabs->FileTab(2)->findChild<QCheckBox*>(QStringLiteral("selectAllSignals_checkBox"))->click();
        QVERIFY(OutputNames(window).contains(QStringLiteral("File_3/extra")));
        QString question;
        auto answered = AnswerBox(QMessageBox::No, &question);
        tabs->TabButton(2)->click();
        QVERIFY(*answered);
        QCOMPARE(question, QStringLiteral("Press 'Yes' to remove tab 'File 3', press 'No' otherwse.\n"
                                          "Note that the selected signals will also be removed."));
        QCOMPARE(tabs->FileTabCount(), 3);
        QVERIFY(OutputNames(window).contains(QStringLiteral("File_3/extra")));
        answered = AnswerBox(QMessageBox::Yes);
        tabs->TabButton(2)->click();
        QVERIFY(*answered);
        QCOMPARE(tabs->FileTabCount(), 2);
        QCOMPARE(OutputNames(window), (QStringList{"File_1/cnt[0]", "File_1/flag", "File_2/data"}));

        // A raw pair as the output (aligning on clocks writes a signal
        // database file only), then Save as (the name gets its suffix).
        auto* align = output->findChild<QCheckBox*>(QStringLiteral("alignOnClocks_checkBox"));
        auto* format = output->findChild<QComboBox*>(QStringLiteral("outputFileFormat_comboBox"));
        auto* useCrossTriggering = output->findChild<QCheckBox*>(QStringLiteral("useCrossTriggering_checkBox"));
        QVERIFY(align->isChecked() && !format->isEnabled() && useCrossTriggering->isEnabled());
        align->click();
        QVERIFY(format->isEnabled() && !useCrossTriggering->isEnabled() && !useCrossTriggering->isChecked());
        format->setCurrentIndex(1);
        EnterText(output->findChild<QLineEdit*>(QStringLiteral("outputFile_lineEdit")), dir + QStringLiteral("/out.rawd"));
        auto saved = AnswerFileDialog(dir + QStringLiteral("/road"));
        window.Action("action_SaveConfigAs")->trigger();
        QVERIFY(*saved);
        const QString cfg = dir + QStringLiteral("/road.mgc");
        QVERIFY(QFile::exists(cfg));
        QCOMPARE(window.windowTitle(), QStringLiteral("Mergent - %1").arg(cfg));
        QVERIFY(!window.IsModified());

        bool succeeded = false;
        QVERIFY(RunInWindow(window, &succeeded));
        QVERIFY2(succeeded, qPrintable(window.GenerationPage()->LogWidget()->toPlainText()));
        const QByteArray records = ReadAll(dir + QStringLiteral("/out.rawd"));
        const QByteArray info = ReadAll(dir + QStringLiteral("/out.rawi"));
        QCOMPARE(records.size(), 1000 * 4);
        for (const char* name : {"File_1/cnt[0]", "File_1/flag", "File_2/data"})
            QVERIFY2(info.contains(QByteArray("Name=\"") + name + '"'), info.constData());
        window.close();

        QVERIFY(QFile::remove(dir + QStringLiteral("/out.rawd")) && QFile::remove(dir + QStringLiteral("/out.rawi")));
        const Run run = RunMergent({QStringLiteral("--project"), cfg});
        QVERIFY2(run.finished && run.exitCode == 0, run.Both().constData());
        QCOMPARE(ReadAll(dir + QStringLiteral("/out.rawd")), records);
        QCOMPARE(ReadAll(dir + QStringLiteral("/out.rawi")), info);
    }

    // Another file in a tab takes that tab's signals out of the output: the
    // output names its signals by place, which another file fills with
    // other bits.
    void anotherFileInATabTakesItsSignalsOut()
    {
        MgMainWindow window;
        InputFilesTabWidget* tabs = window.InputPage();
        EnterText(PathField(tabs->FileTab(0)), pathA);
        InputTree* tree = tabs->FileTab(0)->Tree();
        ClickRow(tree, RowNamed(tree, QStringLiteral("cnt")));
        tree->AddSelectedSignals();
        QCOMPARE(OutputNames(window), QStringList{"File_1/cnt"});

        EnterText(PathField(tabs->FileTab(0)), pathB);
        QCOMPARE(tabs->FileTab(0)->FilePathInUse(), pathB);
        QCOMPARE(OutputNames(window), QStringList());
        // So a run has nothing to fuse, rather than B's bits named cnt.
        EnterText(window.OutputPage()->findChild<QLineEdit*>(QStringLiteral("outputFile_lineEdit")),
                  dir + QStringLiteral("/out.sdf"));
        bool succeeded = true;
        QVERIFY(RunInWindow(window, &succeeded));
        QVERIFY(!succeeded);
        QCOMPARE(window.GenerationPage()->LastResult().Codes(), QList<quint32>{MgCode::NoOutputSignals});
    }

    // With the window's defaults (labels File_1 and File_2, prefix on) two
    // files' signals of one name stay apart; without their prefix the
    // output check refuses them.
    void twoFilesSignalsOfOneName()
    {
        RawCapturePlan plan;
        plan.signalList = {{QStringLiteral("data"), 8, 0}};
        plan.samplesPerCapture = 100;
        plan.triggerPosition = 10;
        const QString one = WriteCapture(dir + QStringLiteral("/one"), plan, QByteArray(200, '\x11'), 0);
        const QString two = WriteCapture(dir + QStringLiteral("/two"), plan, QByteArray(200, '\x22'), 0);
        MgMainWindow window;
        InputFilesTabWidget* tabs = window.InputPage();
        EnterText(PathField(tabs->FileTab(0)), one);
        tabs->TabButton(1)->click();
        EnterText(PathField(tabs->FileTab(1)), two);
        for (int i = 0; i < 2; ++i)
            tabs->FileTab(i)->findChild<QCheckBox*>(QStringLiteral("selectAllSignals_checkBox"))->click();
        QCOMPARE(OutputNames(window), (QStringList{"File_1/data", "File_2/data"}));
        EnterText(window.OutputPage()->findChild<QLineEdit*>(QStringLiteral("outputFile_lineEdit")),
                  dir + QStringLiteral("/out.sdf"));
        bool succeeded = false;
        QVERIFY(RunInWindow(window, &succeeded));
        QVERIFY2(succeeded, qPrintable(window.GenerationPage()->LogWidget()->toPlainText()));
        QCOMPARE(SdfNames(dir + QStringLiteral("/out.sdf")), (QStringList{"File_1/data", "File_2/data"}));

        for (int i = 0; i < 2; ++i)
            tabs->FileTab(i)->findChild<QCheckBox*>(QStringLiteral("prefixWithFileLabel_checkBox"))->click();
        QCOMPARE(OutputNames(window), (QStringList{"data", "data"}));
        QVERIFY(RunInWindow(window, &succeeded));
        QVERIFY(!succeeded);
        QVERIFY(window.GenerationPage()->LastResult().HasCode(MgCode::OutputCreate));
        QVERIFY(window.GenerationPage()->LogWidget()->toPlainText().contains(
            QStringLiteral("Two output signals are named 'data'.")));
    }

    // A modified configuration asks before the window closes: No leaves
    // the file as it was, Yes saves it.
    void closingAsksToSave_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saved");
        QTest::newRow("no") << int(QMessageBox::No) << false;
        QTest::newRow("yes") << int(QMessageBox::Yes) << true;
    }
    void closingAsksToSave()
    {
        QFETCH(int, answer);
        QFETCH(bool, saved);
        MgMainWindow window;
        const QString cfg = LoadedAndChanged(window, QStringLiteral("close.mgc"));
        QVERIFY(!cfg.isEmpty());
        const QByteArray before = ReadAll(cfg);
        QString question;
        auto answered = AnswerBox(QMessageBox::StandardButton(answer), &question);
        window.close();
        QVERIFY(*answered);
        QCOMPARE(question, QStringLiteral("Save project before closing the application?"));
        QCOMPARE(ReadAll(cfg) != before, saved);
        if (saved) {
            MgConfig read;
            QVERIFY(!MgConfigFile::ReadFile(cfg, &read).HasError());
            QCOMPARE(read.inputs.size(), 2);
        }
    }

    // Elements the window does not know, at each level of a configuration,
    // are skipped whole, also one holding an input's element: the window
    // saves the configuration it would save without them (an unknown
    // element among the inputs used to lose every input after it).
    void unknownElementsAtEveryLevelAreSkippedWhole_data()
    {
        QTest::addColumn<int>("level");
        for (int level = 2; level <= 5; ++level)
            QTest::addRow("level %d", level) << level;
    }
    void unknownElementsAtEveryLevelAreSkippedWhole()
    {
        QFETCH(int, level);
        MgConfig config = BothFused({pathA, pathB}, dir + QStringLiteral("/out.sdf"));
        config.inputs[0].master = true;
        config.inputs[1].offsetValue = QStringLiteral("12");
        config.output.useRange = true;
        config.output.firstSample = QStringLiteral("10");
        config.output.lastSample = QStringLiteral("200");
        const auto savedByTheWindow = [](const QString& path) {
            MgMainWindow window;
            if (window.LoadConfigFile(path).HasError())
                return QByteArray("(not loaded)");
            window.Action("action_SaveConfig")->trigger();
            return ReadAll(path);
        };
        const QByteArray clean = savedByTheWindow(Write(dir + QStringLiteral("/clean.mgc"), config));
        QVERIFY2(clean.count("<RawFile") == 2 && clean.contains("samples=\"10-200\""), clean.constData());
        QCOMPARE(ZarTest::XmlDepth(clean), 4);
        const QString changed = dir + QStringLiteral("/changed.mgc");
        QVERIFY(WriteFile(changed, ZarTest::WithUnknownElementsAt(clean, level, QStringLiteral("RawFile"), 2)));
        QVERIFY(ReadAll(changed).contains("ZzUnknown"));
        QCOMPARE(savedByTheWindow(changed), clean);
    }

    // Save on a full disk (a file size limit below the file's size): the
    // box says why, the saved configuration stays whole and the window
    // still has its changes to save.
    void aFullDiskKeepsTheSavedConfiguration()
    {
        MgMainWindow window;
        const QString cfg = LoadedAndChanged(window, QStringLiteral("full.mgc"));
        QVERIFY(!cfg.isEmpty());
        const QByteArray before = ReadAll(cfg);
        QString text;
        auto answered = AnswerBox(QMessageBox::Ok, &text);
        {
            ZarTest::FileSizeLimit full(64);
            window.Action("action_SaveConfig")->trigger();
        }
        QVERIFY(*answered);
        QCOMPARE(text, QStringLiteral("Failed to open configuration file '%1'.\nFile too large").arg(cfg));
        QCOMPARE(ReadAll(cfg), before);
        QCOMPARE(QDir(dir).entryList({QStringLiteral("*full.mgc*")}, QDir::Files | QDir::Hidden),
                 QStringList{"full.mgc"});
        QVERIFY(window.IsModified());
    }

private:
    // Unit A's configuration saved under the name, loaded in the shown
    // window and changed there (a second tab): its path, empty when a step
    // failed.
    QString LoadedAndChanged(MgMainWindow& window, const QString& name)
    {
        MgConfig config;
        config.inputs << Input(2, pathA, QStringLiteral("A"));
        const QString cfg = Write(dir + QLatin1Char('/') + name, config);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window) || window.LoadConfigFile(cfg).HasError())
            return QString();
        window.InputPage()->TabButton(1)->click();
        return window.IsModified() ? cfg : QString();
    }

    QString dir;
    QString pathA;
    QString pathB;
    QString pathC;
};

ZAR_TEST(MergentWindowTest)
#include "tst_mergentwindow.moc"
