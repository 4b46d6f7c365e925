#include "FileSizeLimit.h"
#include "ZarTest.h"

#include "ExportFixture.h"
#include "ExportWindow.h"
#include "PanelFixture.h"
#include "ScratchFiles.h"
#include "WavesCfgFixture.h"

#include "common/ZarMsgBox.h"
#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"
#include "viewer/importexport/ExportTargets.h"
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

    // The host's mask makes the list, in the order of the codes. The viewer
    // of the orchestration program offers a copy of the merged database in
    // place of the unit's raw files (mask 23).
    void formatsFromTheMask_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("chosen");
        const QString csv = QStringLiteral("Comma Separated Value");
        const QString transitions = QStringLiteral("Comma Separated Value (Transitions only)");
        const QString vcd = QStringLiteral("VCD Format");
        const QString raw = QStringLiteral("Raw Files");
        const QString sdf = QStringLiteral("Sdf file");
        QTest::newRow("15: the viewer's own") << 15 << QStringList{csv, transitions, vcd, raw} << vcd;
        QTest::newRow("23: the orchestration program's") << 23 << QStringList{csv, transitions, vcd, sdf} << vcd;
        QTest::newRow("31: every format") << 31 << QStringList{csv, transitions, vcd, raw, sdf} << vcd;
        QTest::newRow("24: without VCD the first is chosen") << 24 << QStringList{raw, sdf} << raw;
    }
    void formatsFromTheMask()
    {
        QFETCH(int, mask);
        QFETCH(QStringList, entries);
        QFETCH(QString, chosen);
        const auto shown = [](SdfExportDialog& dialog) {
            QStringList texts;
            QComboBox* box = Box(dialog, "fileFormat_comboBox");
            for (int i = 0; i < box->count(); ++i)
                texts << box->itemText(i);
            return texts;
        };
        SyrinthPersistentSettings settings(FreshIni());
        SdfExportDialog dialog(nullptr, &settings, mask);
        QCOMPARE(shown(dialog), entries);
        QCOMPARE(Box(dialog, "fileFormat_comboBox")->currentText(), chosen);
        // Every entry carries its own code, both ways.
        for (const int code : {1, 2, 4, 8, 16}) {
            QCOMPARE(dialog.SetFormat(code), (mask & code) != 0);
            if (mask & code)
                QCOMPARE(dialog.CurrentFormat(), code);
        }

        // A window's host sets the list on the dialog the window made.
        Syrinth window(nullptr, &settings);
        window.SetExportFormats(mask);
        QCOMPARE(shown(*ExportDialogOf(&window)), entries);
    }

    // A list set again keeps the chosen format where it is still offered;
    // a kept choice that is not offered gives way to "VCD Format".
    void theChoiceOutlivesANewList()
    {
        SyrinthPersistentSettings settings(FreshIni());
        {
            SdfExportDialog dialog(nullptr, &settings);
            QVERIFY(dialog.SetFormat(SdfExportDialog::RawFiles));
        }
        SdfExportDialog dialog(nullptr, &settings, 23);
        QCOMPARE(dialog.CurrentFormat(), int(SdfExportDialog::Vcd));
        QVERIFY(dialog.SetFormat(SdfExportDialog::CsvTransitions));
        dialog.SetFormats(31);
        QCOMPARE(dialog.CurrentFormat(), int(SdfExportDialog::CsvTransitions));
        QVERIFY(dialog.SetFormat(SdfExportDialog::SdfCopy));
        dialog.SetFormats(15);
        QCOMPARE(dialog.CurrentFormat(), int(SdfExportDialog::Vcd));
    }

    // A copy of the whole database has no samples, signals or radix to
    // choose; only where it goes.
    void sdfFileDisablesTheWaveChoices()
    {
        SyrinthPersistentSettings settings(FreshIni());
        SdfExportDialog dialog(nullptr, &settings, 23);
        QVERIFY(dialog.SetFormat(SdfExportDialog::SdfCopy));
        for (const char* name :
             {"samples_label", "range_comboBox", "signals_label", "signals_comboBox", "radix_label", "radix_comboBox"})
            QVERIFY2(!Widget(dialog, name)->isEnabled(), name);
        for (const char* name : {"fileName_label", "fileName_lineEdit", "outputFolder_lineEdit"})
            QVERIFY2(Widget(dialog, name)->isEnabled(), name);
        QVERIFY(dialog.SetFormat(SdfExportDialog::Csv));
        for (const char* name : {"range_comboBox", "signals_comboBox", "radix_comboBox"})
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

    // "Sdf file" writes a copy of the open database and, beside it, the
    // layout the viewer shows: here one never saved (a database opened
    // without a configuration file keeps it in memory until a change is
    // stored). A new viewer opens the copy as the first one shows it.
    void sdfFileCopiesTheDatabaseWithItsLayout()
    {
        ExportWindow w(QStringLiteral("sdf-copy"));
        w.window.SetExportFormats(23);
        const QString database = ExportFixture::TenSamples(QStringLiteral("sdf-copy"));
        QFile::remove(SdfIntf::WaveConfigPath(database));
        QVERIFY(w.Open(database));
        w.panel->WaitIdle();
        WavesCfg& cfg = w.panel->DataBaseState().Cfg();
        cfg.DisplayList().at(0)->SetName(QStringLiteral("alpha"));
        QCOMPARE(RowNames(cfg), (QStringList{"alpha", "nib"}));
        QVERIFY(!QFile::exists(SdfIntf::WaveConfigPath(database)));

        QStringList disabled;
        const QStringList boxes = w.Export([&](SdfExportDialog* dialog) {
            QVERIFY(dialog->SetFormat(SdfExportDialog::SdfCopy));
            dialog->SetFileName(QStringLiteral("copy"));
            for (const char* name : {"samples_label", "range_comboBox", "signals_label", "signals_comboBox",
                                     "outputFolder_lineEdit", "fileName_label", "fileName_lineEdit",
                                     "fileFormat_comboBox", "radix_label", "radix_comboBox"})
                if (!dialog->findChild<QWidget*>(QLatin1String(name))->isEnabled())
                    disabled << QLatin1String(name);
        });
        QCOMPARE(boxes, QStringList{"Data exported successfully."});
        disabled.sort();
        QCOMPARE(disabled, (QStringList{"radix_comboBox", "radix_label", "range_comboBox", "samples_label",
                                        "signals_comboBox", "signals_label"}));
        QCOMPARE(QDir(w.folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"copy.cfg", "copy.sdf"}));
        QCOMPARE(ReadFile(w.folder + QStringLiteral("/copy.sdf")), ReadFile(database));

        ExportWindow other(QStringLiteral("sdf-copy-opened"));
        QVERIFY(other.Open(w.folder + QStringLiteral("/copy.sdf")));
        other.panel->WaitIdle();
        QCOMPARE(RowNames(other.panel->DataBaseState().Cfg()), (QStringList{"alpha", "nib"}));
    }

    // The log line of a copy is written when the copy is made, before the
    // box that tells the user of it, which may stay open a long time.
    void anSdfCopyIsLoggedBeforeItsBox()
    {
        ExportWindow w(QStringLiteral("sdf-copy-logged"));
        w.window.SetExportFormats(23);
        QVERIFY(w.Open(ExportFixture::TenSamples(QStringLiteral("sdf-copy-logged"))));
        QStringList told;
        connect(&w.window, &Syrinth::Log, &w.window,
                [&](const QString& text) { told << QStringLiteral("log: ") + text; });
        connect(ZarMsgBox::Instance(), &ZarMsgBox::MessageChannel, &w.window,
                [&](const QString& text) { told << QStringLiteral("box: ") + text; });
        const QStringList boxes = w.Export([&](SdfExportDialog* dialog) {
            QVERIFY(dialog->SetFormat(SdfExportDialog::SdfCopy));
            dialog->SetFileName(QStringLiteral("copy"));
        });
        QCOMPARE(boxes, QStringList{"Data exported successfully."});
        QCOMPARE(told, (QStringList{QStringLiteral("log: Database copied to %1/copy.sdf.").arg(w.folder),
                                    QStringLiteral("box: Data exported successfully.")}));
    }

    // A copy under the database's own name would read the file it replaces:
    // it goes to the next free name, and the log says so.
    void anSdfCopyNeverReplacesTheDatabase()
    {
        ExportWindow w(QStringLiteral("sdf-onto-itself"));
        w.window.SetExportFormats(23);
        const QString database = ExportFixture::TenSamples(QStringLiteral("sdf-onto-itself"));
        const QByteArray original = ReadFile(database);
        const QString folder = QFileInfo(database).path();
        QFile::remove(folder + QStringLiteral("/sdf-onto-itself_1.sdf"));
        QVERIFY(w.Open(database));
        QSignalSpy log(&w.window, &Syrinth::Log);
        const QStringList boxes = w.Export([&](SdfExportDialog* dialog) {
            dialog->SetFormat(SdfExportDialog::SdfCopy);
            dialog->SetOutputFolder(folder);
            dialog->SetFileName(QStringLiteral("sdf-onto-itself"));
        });
        QCOMPARE(boxes, QStringList{"Data exported successfully."});
        QCOMPARE(ReadFile(database), original);
        QCOMPARE(ReadFile(folder + QStringLiteral("/sdf-onto-itself_1.sdf")), original);
        QStringList lines;
        for (const QList<QVariant>& line : log)
            lines << line.at(0).toString();
        QVERIFY2(lines.contains(QStringLiteral("%1 is the database being exported: the export goes to %2 instead.")
                                    .arg(database, folder + QStringLiteral("/sdf-onto-itself_1.sdf"))),
                 qPrintable(lines.join('\n')));
    }

    // A copy onto a full disk says why and leaves the earlier copy and its
    // layout whole, with nothing beside them.
    void aFullDiskKeepsTheEarlierCopy()
    {
        ExportWindow w(QStringLiteral("sdf-full-disk"));
        w.window.SetExportFormats(23);
        QVERIFY(w.Open(ExportFixture::TenSamples(QStringLiteral("sdf-full-disk"))));
        QVERIFY(WriteFile(w.folder + QStringLiteral("/copy.sdf"), "yesterday's copy\n"));
        QVERIFY(WriteFile(w.folder + QStringLiteral("/copy.cfg"), "yesterday's layout\n"));
        QStringList boxes;
        {
            ZarTest::FileSizeLimit limit(64);
            boxes = w.Export([&](SdfExportDialog* dialog) {
                dialog->SetFormat(SdfExportDialog::SdfCopy);
                dialog->SetFileName(QStringLiteral("copy"));
            });
        }
        QCOMPARE(boxes, QStringList{QStringLiteral("Failed to export the database.\n%1/copy.sdf cannot be written: "
                                                   "File too large.")
                                        .arg(w.folder)});
        QCOMPARE(ReadFile(w.folder + QStringLiteral("/copy.sdf")), QByteArray("yesterday's copy\n"));
        QCOMPARE(ReadFile(w.folder + QStringLiteral("/copy.cfg")), QByteArray("yesterday's layout\n"));
        QCOMPARE(QDir(w.folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"copy.cfg", "copy.sdf"}));
    }
};

namespace {

// A dump as a simulator writes it: another program's header.
const QByteArray SimulatorDump = "$date\n  Mon Mar  4 10:00:00 2024\n$end\n$version\n  Icarus Verilog\n$end\n"
                                 "$timescale 1ns $end\n$scope module top $end\n$var wire 1 ! clk $end\n"
                                 "$var wire 4 \" count [3:0] $end\n$upscope $end\n$enddefinitions $end\n"
                                 "#0\n$dumpvars\n0!\nb0 \"\n$end\n#5\n1!\n#10\n0!\nb1 \"\n#15\n1!\n#20\n";

}  // namespace

// An export never replaces the file its database was imported from: after
// run.vcd was imported (making run.sdf), a VCD export under the dump's name
// takes the next free name and says so in the log.
class ExportKeepsTheImportSourceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { ZarMsgBox::setGuiEnabled(true); }

    void theImportedDumpStays()
    {
        ExportWindow w(QStringLiteral("import-source"));
        const QString dump = w.folder + QStringLiteral("/run.vcd");
        QVERIFY(WriteFile(dump, SimulatorDump));
        QVERIFY(w.Load(dump));
        QCOMPARE(w.window.DataBase(), w.folder + QStringLiteral("/run.sdf"));
        QSignalSpy log(&w.window, &Syrinth::Log);
        QString chosenName;
        QStringList boxes = w.Export([&](SdfExportDialog* dialog) {
            dialog->SetFormat(SdfExportDialog::Vcd);
            dialog->SetFileName(QStringLiteral("run"));
        });
        QCOMPARE(boxes, QStringList{"Data exported successfully."});
        QCOMPARE(ReadFile(dump), SimulatorDump);
        const QString moved = w.folder + QStringLiteral("/run_1.vcd");
        QVERIFY(IsOwnVcdExport(moved));
        QStringList lines;
        for (const QList<QVariant>& line : log)
            lines << line.at(0).toString();
        QVERIFY2(lines.contains(QStringLiteral("%1 is the file the database was imported from: the export goes to "
                                               "%2 instead.")
                                    .arg(dump, moved)),
                 qPrintable(lines.join('\n')));

        // The dialog shows where the export went; the next export there
        // replaces that file, which is an export.
        const QByteArray first = ReadFile(moved);
        boxes = w.Export([&](SdfExportDialog* dialog) {
            chosenName = dialog->FileName();
            dialog->SetRangeType(3);
            dialog->SetRange(QStringLiteral("0-9"));
        });
        QCOMPARE(boxes, QStringList{"Data exported successfully."});
        QCOMPARE(chosenName, QStringLiteral("run_1.vcd"));
        QVERIFY(ReadFile(moved) != first);
        QCOMPARE(ReadFile(dump), SimulatorDump);
        QVERIFY(!QFile::exists(w.folder + QStringLiteral("/run_2.vcd")));
    }

    // Which targets stand for a file the database stands on. Database:
    // run.sdf in the folder; a row's files exist before the check.
    void whatAnExportKeepsOffOf_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("existing");  // "dump", "export", "folder" or empty
        QTest::addColumn<QString>("known");      // the known source, empty when none
        QTest::addColumn<bool>("kept");
        QTest::newRow("the database itself") << "run.sdf" << "" << "" << true;
        QTest::newRow("its wave configuration") << "run.cfg" << "" << "" << true;
        QTest::newRow("a dump of its name") << "run.vcd" << "dump" << "" << true;
        QTest::newRow("an export of ours of its name") << "run.vcd" << "export" << "" << false;
        QTest::newRow("no file of its name yet") << "run.vcd" << "" << "" << false;
        QTest::newRow("a folder in the way") << "run.vcd" << "folder" << "" << false;
        QTest::newRow("a dump of another name") << "other.vcd" << "dump" << "" << false;
        QTest::newRow("the known source of another name") << "other.vcd" << "dump" << "other.vcd" << true;
        QTest::newRow("a CSV file of its name") << "run.csv" << "dump" << "" << false;
    }
    void whatAnExportKeepsOffOf()
    {
        QFETCH(QString, target);
        QFETCH(QString, existing);
        QFETCH(QString, known);
        QFETCH(bool, kept);
        const QString folder = ZarTest::ScratchDir() + QStringLiteral("/keep-off/") + QTest::currentDataTag();
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        const QString database = folder + QStringLiteral("/run.sdf");
        QVERIFY(WriteFile(database, "database"));
        const QString path = folder + QLatin1Char('/') + target;
        if (existing == QLatin1String("dump"))
            QVERIFY(WriteFile(path, SimulatorDump));
        else if (existing == QLatin1String("export"))
            QVERIFY(WriteFile(path, "$date 2024/3/5 14:03:07 $end\n$version ZARNITH Analyzer $end\n"));
        else if (existing == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        const QString source = known.isEmpty() ? QString() : folder + QLatin1Char('/') + known;
        QCOMPARE(ExportWouldReplaceSource(path, database, source), kept);
        // The same file named through another path.
        QCOMPARE(ExportWouldReplaceSource(folder + QStringLiteral("/../") + QFileInfo(folder).fileName() +
                                              QLatin1Char('/') + target,
                                          database, source),
                 kept);
    }

    void theNextFreeName()
    {
        const QString folder = ZarTest::ScratchDir() + QStringLiteral("/next-free");
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(NextFreeExportName(folder + QStringLiteral("/run.vcd")), folder + QStringLiteral("/run_1.vcd"));
        QVERIFY(WriteFile(folder + QStringLiteral("/run_1.vcd"), "taken"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/run_2.vcd")));
        QCOMPARE(NextFreeExportName(folder + QStringLiteral("/run.vcd")), folder + QStringLiteral("/run_3.vcd"));
        QCOMPARE(NextFreeExportName(folder + QStringLiteral("/a.b.sdf")), folder + QStringLiteral("/a.b_1.sdf"));
        QCOMPARE(NextFreeExportName(folder + QStringLiteral("/plain")), folder + QStringLiteral("/plain_1"));
    }
};

ZAR_TEST(ExportDialogTest)
ZAR_TEST(ExportFromWindowTest)
ZAR_TEST(ExportKeepsTheImportSourceTest)
#include "tst_exportdialog.moc"
