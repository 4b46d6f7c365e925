#include "FileSizeLimit.h"
#include "ZarTest.h"

#include "ExportFixture.h"
#include "ExportWindow.h"
#include "ScratchFiles.h"
#include "WavesCfgFixture.h"

#include "common/ZarMsgBox.h"
#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"
#include "viewer/importexport/SdfExportDialog.h"
#include "viewer/widgets/Syrinth.h"
#include "viewer/widgets/WavePanel.h"
#include "viewer/model/SyrinthPersistentSettings.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

QString FreshIni()
{
    return FreshPath(QStringLiteral("export-settings-%1.ini"));
}

QComboBox* Box(SdfExportDialog& dialog, const char* name)
{
    return dialog.findChild<QComboBox*>(QString::fromLatin1(name));
}

QWidget* Widget(SdfExportDialog& dialog, const char* name)
{
    return dialog.findChild<QWidget*>(QString::fromLatin1(name));
}

}  // namespace

class ExportDialogTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { ZarMsgBox::setGuiEnabled(true); }

    void freshDefaults()
    {
        SyrinthPersistentSettings settings(FreshIni());
        SdfExportDialog dialog(nullptr, &settings);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Export Waves"));
        QCOMPARE(Box(dialog, "range_comboBox")->currentText(), QStringLiteral("All samples"));
        QCOMPARE(Box(dialog, "signals_comboBox")->currentText(), QStringLiteral("All signals"));
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("fileName_lineEdit"))->text(), QStringLiteral("export"));
        QCOMPARE(Box(dialog, "fileFormat_comboBox")->currentText(), QStringLiteral("VCD Format"));
        QCOMPARE(Box(dialog, "fileFormat_comboBox")->count(), 4);
        QCOMPARE(Box(dialog, "radix_comboBox")->currentText(), QStringLiteral("Hexadecimal"));
        QVERIFY(!Widget(dialog, "radix_comboBox")->isEnabled());
        QVERIFY(!Widget(dialog, "radix_label")->isEnabled());
        QVERIFY(Widget(dialog, "range_comboBox")->isEnabled());
        QCOMPARE(dialog.CurrentFormat(), int(SdfExportDialog::Vcd));
        QVERIFY(!dialog.findChild<QLineEdit*>(QStringLiteral("range_lineEdit")));
    }

    // Choices are kept in the settings and come back in a new dialog.
    void choicesKept()
    {
        const QString ini = FreshIni();
        {
            SyrinthPersistentSettings settings(ini);
            SdfExportDialog dialog(nullptr, &settings);
            QVERIFY(dialog.SetFormat(SdfExportDialog::Csv));
            QVERIFY(dialog.SetRadix(2));
            QVERIFY(dialog.SetRangeType(3));
            QVERIFY(dialog.SetRange(QStringLiteral("3,1-4")));
            QVERIFY(dialog.SetFileName(QStringLiteral("run")));
            QVERIFY(!dialog.SetFormat(16));
            QVERIFY(!dialog.SetRadix(5));
            QCOMPARE(dialog.CurrentFormat(), int(SdfExportDialog::Csv));
        }
        SyrinthPersistentSettings settings(ini);
        SdfExportDialog dialog(nullptr, &settings);
        QCOMPARE(dialog.CurrentFormat(), int(SdfExportDialog::Csv));
        QCOMPARE(dialog.RadixIndex(), 2);
        QCOMPARE(dialog.RangeTypeIndex(), 3);
        QCOMPARE(dialog.FileName(), QStringLiteral("run"));
        // The restored range type already shows its row with the text.
        auto* range = dialog.findChild<QLineEdit*>(QStringLiteral("range_lineEdit"));
        QVERIFY(range);
        QCOMPARE(range->text(), QStringLiteral("3,1-4"));
    }

    void rawFilesDisableTheChoices()
    {
        SyrinthPersistentSettings settings(FreshIni());
        SdfExportDialog dialog(nullptr, &settings);
        const char* const names[] = {"samples_label",  "range_comboBox",    "signals_label", "signals_comboBox",
                                     "fileName_label", "fileName_lineEdit", "radix_label",   "radix_comboBox"};
        QVERIFY(dialog.SetFormat(SdfExportDialog::RawFiles));
        for (const char* name : names)
            QVERIFY2(!Widget(dialog, name)->isEnabled(), name);
        QVERIFY(dialog.SetFormat(SdfExportDialog::CsvTransitions));
        for (const char* name : names)
            QVERIFY2(Widget(dialog, name)->isEnabled(), name);
    }

    // The range row comes with range types 2 and 3 and goes with 0 and 1;
    // its text follows the grammar of the validator.
    void rangeRow()
    {
        SyrinthPersistentSettings settings(FreshIni());
        SdfExportDialog dialog(nullptr, &settings);
        QVERIFY(dialog.SetRangeType(2));
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("range_lineEdit"));
        QVERIFY(edit);
        int pos = 0;
        QString good = QStringLiteral("1-3, 5,7");
        QCOMPARE(edit->validator()->validate(good, pos), QValidator::Acceptable);
        QString bad = QStringLiteral("1--3");
        QVERIFY(edit->validator()->validate(bad, pos) != QValidator::Acceptable);
        edit->setText(QStringLiteral("2-4"));
        QCOMPARE(dialog.Range(), QStringLiteral("2-4"));
        QVERIFY(dialog.SetRangeType(3));
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("range_lineEdit")), edit);
        QVERIFY(dialog.SetRangeType(0));
        QVERIFY(!dialog.findChild<QLineEdit*>(QStringLiteral("range_lineEdit")));
        QCOMPARE(dialog.Range(), QStringLiteral("2-4"));
    }

    void noWavesToExport()
    {
        SyrinthPersistentSettings settings(FreshIni());
        SdfExportDialog dialog(nullptr, &settings);
        ZarMsgBox::setGuiEnabled(false);
        QSignalSpy channel(ZarMsgBox::Instance(), &ZarMsgBox::MessageChannel);
        dialog.on_export_pushButton_clicked();
        QCOMPARE(channel.count(), 1);
        QCOMPARE(channel.at(0).at(0).toString(), QStringLiteral("No waves to export."));
    }

    // The export button runs the export and reports it; a range beyond the
    // file ends in "Range Error" and writes nothing.
    void exportThroughTheDialog_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("bytes");  // empty: no file
        QTest::newRow("3,1-4 exports 1 to 4")
            << int(SdfExportDialog::Csv) << "3,1-4" << "Data exported successfully."
            << QByteArray("# Sample Nr,a,nib\n# -,1,4\n# -,uint,uint\n\n0,0,3\n1,0,3\n2,0,3\n3,1,3\n");
        QTest::newRow("10-5 reaches beyond the last sample")
            << int(SdfExportDialog::Csv) << "10-5"
            << "The selected samples are exceeding the last sample number, which is 9." << QByteArray();
        // A capture of 100 MHz: every sample lasts 10 ns, and the changes
        // keep their times.
        QTest::newRow("VCD in the capture's time base")
            << int(SdfExportDialog::Vcd) << "0-9" << "Data exported successfully."
            << QByteArray("$version ZARNITH Analyzer $end\n$timescale 10ns $end\n$scope module DUT $end\n"
                          "$var wire 1 a a $end\n$var wire 4 b nib $end\n$upscope $end\n$enddefinitions $end\n\n"
                          "$dumpvars\n0a\nb0011 b\n$end\n\n#4\n1a\n#7\nb1001 b\n#9\n");
    }
    void exportThroughTheDialog()
    {
        QFETCH(int, format);
        QFETCH(QString, range);
        QFETCH(QString, message);
        QFETCH(QByteArray, bytes);
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(ExportFixture::TenSamples(QStringLiteral("dialog")))), 0);
        const QString folder = ZarTest::ScratchDir() + QStringLiteral("/dialog-out-") + QString::number(bytes.size());
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);

        SyrinthPersistentSettings settings(FreshIni());
        SdfExportDialog dialog(nullptr, &settings);
        dialog.SetSdfIntf(&sdf);
        QVERIFY(dialog.SetFormat(format));
        QVERIFY(dialog.SetRadix(2));
        QVERIFY(dialog.SetRangeType(3));
        QVERIFY(dialog.SetRange(range));
        QVERIFY(dialog.SetOutputFolder(folder));
        ZarMsgBox::setGuiEnabled(false);
        QSignalSpy channel(ZarMsgBox::Instance(), &ZarMsgBox::MessageChannel);
        dialog.on_export_pushButton_clicked();
        QCOMPARE(channel.count(), 1);
        QCOMPARE(channel.at(0).at(0).toString(), message);
        const bool vcd = format == int(SdfExportDialog::Vcd);
        const QString file = folder + (vcd ? QStringLiteral("/export.vcd") : QStringLiteral("/export.csv"));
        QCOMPARE(QFile::exists(file), !bytes.isEmpty());
        QByteArray written = ReadFile(file);
        // After the $date line of the moment of writing.
        if (vcd)
            written = written.mid(written.indexOf('\n') + 1);
        if (!bytes.isEmpty())
            QCOMPARE(written, bytes);
        QVERIFY(dialog.isEnabled());
    }

    // Script use: the named waves are selected (groups and others
    // deselected) and exported; a signal shown twice is written once. An
    // empty list exports all signals and leaves the selection alone.
    void exportSignalsByName()
    {
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(ExportFixture::TenSamples(QStringLiteral("named-waves")))), 0);
        WavesCfg cfg(&sdf);
        cfg.Reset(true);
        WaveCfg* a = AddWave(cfg, &cfg, 1, QStringLiteral("a"));
        WaveCfg* nib = AddWave(cfg, &cfg, 2, QStringLiteral("nib"), 4);
        WaveCfg* again = AddWave(cfg, &cfg, 2, QStringLiteral("nib"), 4);
        a->SetSelected(true);
        const QString folder = ZarTest::ScratchDir() + QStringLiteral("/named-waves-out");
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);

        SyrinthPersistentSettings settings(FreshIni());
        SdfExportDialog dialog(nullptr, &settings);
        dialog.SetSdfIntf(&sdf);
        dialog.SetWavesCfg(&cfg);
        QVERIFY(dialog.SetFormat(SdfExportDialog::CsvTransitions));
        QVERIFY(dialog.SetOutputFolder(folder));
        ZarMsgBox::setGuiEnabled(false);
        dialog.ExportWaves({QStringLiteral("nib")});
        QCOMPARE(dialog.SignalsIndex(), 2);
        QVERIFY(!a->Selected());
        QVERIFY(nib->Selected() && again->Selected());
        QCOMPARE(ReadFile(folder + QStringLiteral("/export.csv")),
                 QByteArray("# Sample Nr,nib\n# -,4\n# -,hex\n\n0,03\n7,09\n"));

        dialog.ExportWaves({});
        QCOMPARE(dialog.SignalsIndex(), 0);
        QVERIFY(nib->Selected() && !a->Selected());
        QVERIFY(ReadFile(folder + QStringLiteral("/export.csv")).startsWith("# Sample Nr,a,nib\n"));
    }

    // The progress window shows 100 ms after it is made and hides for good
    // at exactly 100; an export done sooner never shows it.
    void progressWindow()
    {
        SdfExportProgressDialog slow;
        QSignalSpy abort(&slow, &SdfExportProgressDialog::Abort);
        slow.setPos(42.7);
        QVERIFY(ZarTest::WaitFor([&] { return slow.isVisible(); }, 5000));
        QCOMPARE(slow.findChild<QProgressBar*>(QStringLiteral("progressBar"))->value(), 42);
        slow.findChild<QPushButton*>(QStringLiteral("abort_pushButton"))->click();
        QCOMPARE(abort.count(), 1);
        slow.setPos(100);
        QVERIFY(!slow.isVisible());

        SdfExportProgressDialog quick;
        quick.setPos(100);
        QVERIFY(!ZarTest::WaitFor([&] { return quick.isVisible(); }, 300));
    }

    void outputFromSdf()
    {
        SdfIntf sdf;
        const QString path = ExportFixture::TenSamples(QStringLiteral("named"));
        QCOMPARE(sdf.Open(new SdfFileLocal(path)), 0);
        SyrinthPersistentSettings settings(FreshIni());
        SdfExportDialog dialog(nullptr, &settings);
        dialog.SetSdfIntf(&sdf);
        QString derived;
        derived = dialog.DefaultOutputFile();
        QCOMPARE(derived, QFileInfo(path).path() + QStringLiteral("/named.vcd"));
        QCOMPARE(dialog.OutputFolder(), QFileInfo(path).path());
        QCOMPARE(dialog.FileName(), QStringLiteral("named.vcd"));
    }
};

// As a user meets it: the window's "Export waves" button opens the dialog
// on the open database, whose Export writes the file and closes it.
class ExportFromWindowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { ZarMsgBox::setGuiEnabled(true); }

    void toolbarButtonExports()
    {
        ExportWindow w(QStringLiteral("window"));
        QVERIFY(w.Open(ExportFixture::TenSamples(QStringLiteral("window"))));
        QCOMPARE(w.boxes, QStringList());
        QString shownFolder;
        const QStringList boxes = w.Export([&](SdfExportDialog* dialog) {
            shownFolder = dialog->OutputFolder();
            dialog->SetFormat(SdfExportDialog::CsvTransitions);
        });
        QCOMPARE(boxes, QStringList{"Data exported successfully."});
        QCOMPARE(shownFolder, w.folder);
        QCOMPARE(ReadFile(w.folder + QStringLiteral("/export.csv")),
                 QByteArray("# Sample Nr,a,nib\n# -,1,4\n# -,hex,hex\n\n0,0,03\n4,1,03\n7,1,09\n"));
    }

    // An export onto a full disk (here: a file size limit of 64 bytes, which
    // the header alone passes) says why it failed, and the earlier export of
    // that name stays whole, with no temporary file beside it.
    void aFullDiskKeepsTheEarlierExport_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("name");
        QTest::newRow("CSV") << int(SdfExportDialog::Csv) << "export.csv";
        QTest::newRow("VCD") << int(SdfExportDialog::Vcd) << "export.vcd";
    }
    void aFullDiskKeepsTheEarlierExport()
    {
        QFETCH(int, format);
        QFETCH(QString, name);
        const QString windowName = QStringLiteral("full-disk-") + QString::number(format);
        ExportWindow w(windowName);
        QVERIFY(w.Open(ExportFixture::TenSamples(windowName)));
        const QByteArray earlier("the export of yesterday\n");
        QVERIFY(WriteFile(w.folder + QLatin1Char('/') + name, earlier));
        QStringList boxes;
        {
            ZarTest::FileSizeLimit limit(64);
            boxes = w.Export([&](SdfExportDialog* dialog) {
                dialog->SetFormat(format);
                dialog->SetFileName(QStringLiteral("export"));
            });
        }
        QCOMPARE(boxes, QStringList{QStringLiteral("Failed to export the database.\n%1/%2 cannot be written: File "
                                                   "too large.")
                                        .arg(w.folder, name)});
        QCOMPARE(ReadFile(w.folder + QLatin1Char('/') + name), earlier);
        QCOMPARE(QDir(w.folder).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    }
};

ZAR_TEST(ExportDialogTest)
ZAR_TEST(ExportFromWindowTest)
#include "tst_exportdialog.moc"
