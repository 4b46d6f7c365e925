#include "SdfExportDialog.h"

#include "viewer/model/CfgObject.h"
#include "CopyRawFiles.h"
#include "CopySdfFile.h"
#include "ExImFileIntf.h"
#include "ExportSdf.h"
#include "ExportTargets.h"
#include "SampleRange.h"
#include "viewer/widgets/Syrinth.h"
#include "viewer/model/SyrinthPersistentSettings.h"
#include "viewer/widgets/WavePanel.h"
#include "viewer/model/WavesCfg.h"
#include "chSdfExportDialog.h"
#include "common/RemoteFileIntf.h"
#include "common/UnitExportIntf.h"
#include "common/ZarMsgBox.h"
#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

namespace {

struct ExportFormatEntry
{
    int code;
    const char* text;
};

const ExportFormatEntry ExportFormats[] = {{SdfExportDialog::Csv, "Comma Separated Value"},
                                           {SdfExportDialog::CsvTransitions, "Comma Separated Value (Transitions only)"},
                                           {SdfExportDialog::Vcd, "VCD Format"},
                                           {SdfExportDialog::RawFiles, "Raw Files"},
                                           {SdfExportDialog::SdfCopy, "Sdf file"}};

QFrame* ExportLine(const QString& name)
{
    auto* line = new QFrame;
    line->setObjectName(name);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QLabel* ExportLabel(const QString& name, const QString& text, bool bold, int indent)
{
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setIndent(indent);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        font.setWeight(75);
        label->setFont(font);
    }
    return label;
}

// An export's failure: one error entry with the reason.
ZarRes Failure(const QString& text, quint32 code = quint32(-1))
{
    ZarRes result;
    result.AddEntry(code, text, ZarRes::SevError);
    return result;
}

// Selects the entry of that text; an unknown text leaves the box alone.
void SelectText(QComboBox* box, const QString& text)
{
    if (text.isEmpty())
        return;
    const int index = box->findText(text);
    if (index >= 0)
        box->setCurrentIndex(index);
}

}  // namespace

// ---------------------------------------------------------------------------

SdfExportProgressDialog::SdfExportProgressDialog(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(QStringLiteral("Exporting Waves..."));
    resize(509, 45);
    auto* layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    progressBar = new QProgressBar;
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setMinimumWidth(400);
    progressBar->setValue(0);
    progressBar->setFormat(QStringLiteral("%p%"));
    abortButton = new QPushButton(QStringLiteral("Abort"));
    abortButton->setObjectName(QStringLiteral("abort_pushButton"));
    layout->addWidget(progressBar);
    layout->addWidget(abortButton);
    connect(abortButton, &QPushButton::clicked, this, &SdfExportProgressDialog::Clicked);
    // An export that ends sooner never shows the window.
    QTimer::singleShot(100, this, [this] {
        if (!finished)
            show();
    });
}

void SdfExportProgressDialog::setPos(qreal pos)
{
    progressBar->setValue(int(pos));
    if (pos == 100) {
        finished = true;
        hide();
    }
}

void SdfExportProgressDialog::Clicked(bool)
{
    Q_EMIT Abort();
}

// ---------------------------------------------------------------------------

SdfExportDialog::SdfExportDialog(QWidget* parent, SyrinthPersistentSettings* settings, int formats)
    : QDialog(parent), settings(settings)
{
    BuildForm();
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // A script's export closes the dialog while no window is shown (a
    // headless client): closing it must not count as closing the last
    // window, which ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    fileNameEdit->setText(QStringLiteral("export"));
    SetFormats(formats);
    radixBox->setCurrentIndex(1);
    exportButton->setFocus();
    RestoreSettings();

    scriptContext = std::make_unique<chSdfExportDialog>(this);
    connect(scriptContext.get(), &chSdfExportDialog::RequestDefaultSdfFile, this,
            &SdfExportDialog::RequestDefaultSdfFile, Qt::DirectConnection);
    connect(scriptContext.get(), &chSdfExportDialog::RequestLoadSdfFile, this, &SdfExportDialog::RequestLoadSdfFile,
            Qt::DirectConnection);
}

SdfExportDialog::~SdfExportDialog()
{
    scriptContext.reset();
    delete progress;
}

void SdfExportDialog::BuildForm()
{
    setObjectName(QStringLiteral("SdfExportDialog"));
    setWindowTitle(QStringLiteral("Export Waves"));
    setWindowIcon(QIcon(QStringLiteral(":/images/SyrinthIcon.ico")));
    resize(578, 399);
    auto* vertical = new QVBoxLayout(this);
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    vertical->addLayout(form);

    form->addRow(ExportLabel(QStringLiteral("selectionTitle_label"), QStringLiteral("Selection"), true, 0));
    form->addRow(ExportLine(QStringLiteral("selection_line")));
    rangeBox = new QComboBox;
    rangeBox->setObjectName(QStringLiteral("range_comboBox"));
    rangeBox->addItems({QStringLiteral("All samples"), QStringLiteral("Visible samples"),
                        QStringLiteral("Range of captures"), QStringLiteral("Range of samples")});
    samplesLabel = ExportLabel(QStringLiteral("samples_label"), QStringLiteral("Samples"), false, 20);
    form->addRow(samplesLabel, rangeBox);
    signalsBox = new QComboBox;
    signalsBox->setObjectName(QStringLiteral("signals_comboBox"));
    signalsBox->addItems(
        {QStringLiteral("All signals"), QStringLiteral("Visible signals"), QStringLiteral("Selected signals")});
    form->addRow(ExportLabel(QStringLiteral("signals_label"), QStringLiteral("Signals"), false, 20), signalsBox);
    form->addItem(new QSpacerItem(20, 10));
    form->addRow(ExportLabel(QStringLiteral("outputTitle_label"), QStringLiteral("Output"), true, 0));
    form->addRow(ExportLine(QStringLiteral("output_line")));
    auto* folderRow = new QHBoxLayout;
    folderRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    folderEdit = new QLineEdit;
    folderEdit->setObjectName(QStringLiteral("outputFolder_lineEdit"));
    folderEdit->setMinimumWidth(400);
    auto* browse = new QPushButton(QStringLiteral("..."));
    browse->setObjectName(QStringLiteral("outputFolderBrowse_pushButton"));
    browse->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    browse->setFixedWidth(30);
    folderRow->addWidget(folderEdit);
    folderRow->addWidget(browse);
    form->addRow(ExportLabel(QStringLiteral("outputFolder_label"), QStringLiteral("Output folder"), false, 20),
                 folderRow);
    fileNameEdit = new QLineEdit;
    fileNameEdit->setObjectName(QStringLiteral("fileName_lineEdit"));
    form->addRow(ExportLabel(QStringLiteral("fileName_label"), QStringLiteral("File name"), false, 20), fileNameEdit);
    formatBox = new QComboBox;
    formatBox->setObjectName(QStringLiteral("fileFormat_comboBox"));
    form->addRow(ExportLabel(QStringLiteral("fileFormat_label"), QStringLiteral("File format"), false, 20), formatBox);
    form->addItem(new QSpacerItem(20, 10));
    form->addRow(ExportLabel(QStringLiteral("signalsTitle_label"), QStringLiteral("Signals"), true, 0));
    form->addRow(ExportLine(QStringLiteral("signals_line")));
    radixBox = new QComboBox;
    radixBox->setObjectName(QStringLiteral("radix_comboBox"));
    radixBox->addItems({QStringLiteral("Binary"), QStringLiteral("Hexadecimal"), QStringLiteral("Unsigned"),
                        QStringLiteral("Signed (two's complement)"), QStringLiteral("Signed (sign bit)")});
    form->addRow(ExportLabel(QStringLiteral("radix_label"), QStringLiteral("Radix"), false, 20), radixBox);

    vertical->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancel_pushButton"));
    exportButton = new QPushButton(QStringLiteral("Export"));
    exportButton->setObjectName(QStringLiteral("export_pushButton"));
    exportButton->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(exportButton);
    vertical->addLayout(buttons);

    setTabOrder(rangeBox, signalsBox);
    setTabOrder(signalsBox, folderEdit);
    setTabOrder(folderEdit, browse);
    setTabOrder(browse, formatBox);
    setTabOrder(formatBox, cancel);
    setTabOrder(cancel, exportButton);
    QMetaObject::connectSlotsByName(this);
}

void SdfExportDialog::SetFormats(int mask)
{
    const int chosen = formatCodes.isEmpty() ? 0 : CurrentFormat();
    formatBox->clear();
    formatCodes.clear();
    for (const ExportFormatEntry& entry : ExportFormats) {
        if (mask & entry.code) {
            formatCodes.append(entry.code);
            formatBox->addItem(QString::fromLatin1(entry.text));
        }
    }
    int index = formatCodes.indexOf(chosen);
    if (index < 0 && settings)
        index = formatBox->findText(settings->ExportFileFormat());
    if (index < 0)
        index = formatCodes.indexOf(Vcd);
    formatBox->setCurrentIndex(qMax(0, index));
}

void SdfExportDialog::RestoreSettings()
{
    if (!settings)
        return;
    restoring = true;
    if (!settings->ExportRange().isEmpty())
        rangeText = settings->ExportRange();
    SelectText(rangeBox, settings->ExportRangeType());
    SelectText(signalsBox, settings->ExportSignals());
    if (!settings->ExportFileName().isEmpty())
        fileNameEdit->setText(settings->ExportFileName());
    SelectText(formatBox, settings->ExportFileFormat());
    SelectText(radixBox, settings->ExportRadix());
    restoring = false;
}

void SdfExportDialog::SaveSettings()
{
    if (!settings || restoring)
        return;
    settings->SetExportRangeType(rangeBox->currentText());
    settings->SetExportRange(rangeText);
    settings->SetExportSignals(signalsBox->currentText());
    settings->SetExportFileName(fileNameEdit->text());
    settings->SetExportFileFormat(formatBox->currentText());
    settings->SetExportRadix(radixBox->currentText());
}

void SdfExportDialog::showEvent(QShowEvent* event)
{
    if (folderEdit->text().isEmpty()) {
        QString folder;
        Q_EMIT RequestDefaultExportFolder(&folder);
        folderEdit->setText(folder);
    }
    QDialog::showEvent(event);
}

void SdfExportDialog::SetVisibleSamples(qint64 first, qint64 last)
{
    firstVisible = first;
    lastVisible = last;
}

int SdfExportDialog::CurrentFormat() const
{
    return formatCodes.value(formatBox->currentIndex(), 0);
}

QString SdfExportDialog::FileName() const
{
    return fileNameEdit->text();
}

QString SdfExportDialog::OutputFolder() const
{
    return folderEdit->text();
}

int SdfExportDialog::RadixIndex() const
{
    return radixBox->currentIndex();
}

int SdfExportDialog::RangeTypeIndex() const
{
    return rangeBox->currentIndex();
}

int SdfExportDialog::SignalsIndex() const
{
    return signalsBox->currentIndex();
}

bool SdfExportDialog::SetFormat(int code)
{
    const int index = formatCodes.indexOf(code);
    if (index < 0)
        return false;
    formatBox->setCurrentIndex(index);
    SaveSettings();
    return true;
}

bool SdfExportDialog::SetRadix(int index)
{
    if (index < 0 || index >= radixBox->count())
        return false;
    radixBox->setCurrentIndex(index);
    SaveSettings();
    return true;
}

bool SdfExportDialog::SetRangeType(int index)
{
    if (index < 0 || index >= rangeBox->count())
        return false;
    rangeBox->setCurrentIndex(index);
    SaveSettings();
    return true;
}

bool SdfExportDialog::SetFileName(const QString& name)
{
    fileNameEdit->setText(name);
    SaveSettings();
    return true;
}

bool SdfExportDialog::SetOutputFolder(const QString& folder)
{
    folderEdit->setText(folder);
    SaveSettings();
    return true;
}

bool SdfExportDialog::SetRange(const QString& text)
{
    rangeText = text;
    if (rangeEdit)
        rangeEdit->setText(text);
    SaveSettings();
    return true;
}

void SdfExportDialog::RangeChanged(QString str)
{
    rangeText = str;
}

void SdfExportDialog::on_range_comboBox_currentIndexChanged(int index)
{
    ShowRangeRow(index);
}

void SdfExportDialog::ShowRangeRow(int index)
{
    if (index == 2 || index == 3) {
        if (!rangeEdit) {
            rangeLabel = new QLabel(QStringLiteral("Range"));
            rangeLabel->setIndent(20);
            rangeEdit = new QLineEdit(rangeText);
            rangeEdit->setObjectName(QStringLiteral("range_lineEdit"));
            rangeEdit->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("^[0-9]+(?:(?:\\s*,\\s*|-)[0-9]+)*$")), rangeEdit));
            connect(rangeEdit, &QLineEdit::textChanged, this, &SdfExportDialog::RangeChanged);
            int row = 0;
            QFormLayout::ItemRole role;
            form->getWidgetPosition(samplesLabel, &row, &role);
            form->insertRow(row + 1, rangeLabel, rangeEdit);
        }
    } else if (rangeEdit) {
        form->removeWidget(rangeLabel);
        form->removeWidget(rangeEdit);
        delete rangeLabel;
        delete rangeEdit;
        rangeLabel = nullptr;
        rangeEdit = nullptr;
        // The emptied row goes too.
        for (int row = form->rowCount() - 1; row >= 0; --row) {
            if (!form->itemAt(row, QFormLayout::LabelRole) && !form->itemAt(row, QFormLayout::FieldRole)
                && !form->itemAt(row, QFormLayout::SpanningRole)) {
                form->removeRow(row);
                break;
            }
        }
    }
    form->invalidate();
    form->update();
}

void SdfExportDialog::on_outputFolderBrowse_pushButton_clicked()
{
    const QString folder = QFileDialog::getExistingDirectory(nullptr, QStringLiteral("Select Output Folder"),
                                                             folderEdit->text(), QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty())
        folderEdit->setText(folder);
}

void SdfExportDialog::on_fileFormat_comboBox_currentIndexChanged(int index)
{
    const QStringList names = {QStringLiteral("samples_label"),   QStringLiteral("range_comboBox"),
                               QStringLiteral("signals_label"),   QStringLiteral("signals_comboBox"),
                               QStringLiteral("fileName_label"),  QStringLiteral("fileName_lineEdit"),
                               QStringLiteral("radix_label"),     QStringLiteral("radix_comboBox")};
    const int code = formatCodes.value(index, 0);
    for (const QString& name : names) {
        QWidget* widget = findChild<QWidget*>(name);
        if (!widget)
            continue;
        bool enabled = true;
        if (code == RawFiles)
            enabled = false;
        else if (code == Vcd && name.startsWith(QLatin1String("radix")))
            enabled = false;
        // A copy of the whole database: only where it goes is chosen.
        else if (code == SdfCopy && !name.startsWith(QLatin1String("fileName")))
            enabled = false;
        widget->setEnabled(enabled);
    }
}

void SdfExportDialog::on_cancel_pushButton_clicked()
{
    close();
}

void SdfExportDialog::on_export_pushButton_clicked()
{
    // The button's outcome has been shown in a box already.
    Export();
}

ZarRes SdfExportDialog::Export()
{
    if (!sdf || !sdf->IsOpen()) {
        ZarMsgBox::information(this, QCoreApplication::applicationName(), QStringLiteral("No waves to export."));
        return Failure(QStringLiteral("No waves to export."));
    }
    setEnabled(false);
    SaveSettings();
    const ZarRes result = RunExport();
    close();
    setEnabled(true);
    return result;
}

ZarRes SdfExportDialog::RunExport()
{
    if (CurrentFormat() == RawFiles)
        return ExportRawFiles();
    if (CurrentFormat() == SdfCopy)
        return ExportSdfCopy();
    return ExportWaveData();
}

QString SdfExportDialog::TargetPath() const
{
    const int code = CurrentFormat();
    QString suffix;
    if (code == Csv || code == CsvTransitions)
        suffix = QStringLiteral("csv");
    else if (code == Vcd)
        suffix = QStringLiteral("vcd");
    else if (code == SdfCopy)
        suffix = QStringLiteral("sdf");
    else
        return QString();
    // As the writers name their file.
    return ExImFileIntf::PlainPath(folderEdit->text(), fileNameEdit->text(), suffix);
}

QString SdfExportDialog::KeepOffSource(const QString& target)
{
    const SdfFile* file = sdf && sdf->IsOpen() ? sdf->File() : nullptr;
    if (!dynamic_cast<const SdfFileLocal*>(file) || target.isEmpty())
        return target;
    const QString database = file->FileName();
    const QString source = importSourceOf ? importSourceOf(database) : QString();
    if (!ExportWouldReplaceSource(target, database, source))
        return target;
    const QString free = NextFreeExportName(target);
    fileNameEdit->setText(QFileInfo(free).fileName());
    SaveSettings();
    const bool isDatabase = QFileInfo(target).suffix() == QLatin1String("sdf");
    Q_EMIT Log(QStringLiteral("%1 is %2: the export goes to %3 instead.")
                   .arg(target,
                        isDatabase ? QStringLiteral("the database being exported")
                                   : QStringLiteral("the file the database was imported from"),
                        free),
               ZarLog::Warning, false);
    return free;
}

ZarRes SdfExportDialog::ExportSdfCopy()
{
    const SdfFile* file = sdf->File();
    UnitExportIntf* unit = nullptr;
    if (const auto* remote = dynamic_cast<const SdfFileRemote*>(file)) {
        unit = dynamic_cast<UnitExportIntf*>(remote->Unit() ? remote->Unit() : remoteFiles);
        if (!unit) {
            const QString text = QStringLiteral("No link to the Drune found.");
            ZarMsgBox::critical(nullptr, QStringLiteral("Export Error"), text);
            return Failure(text);
        }
    } else if (!dynamic_cast<const SdfFileLocal*>(file)) {
        return Failure(QStringLiteral("No waves to export."));
    }
    const QString target = KeepOffSource(TargetPath());
    QByteArray cfgBytes;
    if (wavesCfg) {
        QString why;
        wavesCfg->ShownCfg(&cfgBytes, &why);
    }
    sdfCopy = new CopySdfFile(unit);
    sdfCopy->SetPaths(file->FileName(), target);
    sdfCopy->SetCfgBytes(cfgBytes);
    connect(sdfCopy, &CopySdfFile::Progress, this,
            [this](qreal percent) { Q_EMIT SdfExportProgress(short(percent)); });
    if (ZarMsgBox::guiEnabled()) {
        progress = new SdfExportProgressDialog(this);
        connect(sdfCopy, &CopySdfFile::Progress, progress, &SdfExportProgressDialog::setPos);
        connect(progress, &SdfExportProgressDialog::Abort, this, &SdfExportDialog::Abort);
    }
    hide();
    bool aborted = false;
    const int result = sdfCopy->Run(&aborted);
    const QString why = sdfCopy->ErrorText();
    delete sdfCopy;
    sdfCopy = nullptr;
    delete progress;
    progress = nullptr;

    if (result == 0) {
        // The log takes the copy when it is made: the box below may wait
        // long for its answer.
        if (!aborted)
            Q_EMIT Log(QStringLiteral("Database copied to %1.").arg(target), ZarLog::Info, false);
        ZarMsgBox::information(nullptr, QString(),
                               aborted ? QStringLiteral("Data export aborted.")
                                       : QStringLiteral("Data exported successfully."));
        if (aborted)
            return Failure(QStringLiteral("Data export aborted."));
        return ZarRes();
    }
    ZarMsgBox::critical(nullptr, QStringLiteral("Export Error"),
                        QStringLiteral("Failed to export the database.\n%1.").arg(why));
    return Failure(QStringLiteral("Failed to export the database: %1.").arg(why));
}

ZarRes SdfExportDialog::ExportRawFiles()
{
    const SdfFile* file = sdf->File();
    if (dynamic_cast<const SdfFileLocal*>(file)) {
        const QString text = QStringLiteral("Raw file export is only available when connected to a Drune.");
        ZarMsgBox::warning(nullptr, QStringLiteral("Raw File Export"), text);
        return Failure(text);
    }
    const auto* remote = dynamic_cast<const SdfFileRemote*>(file);
    if (!remote)
        return Failure(QStringLiteral("No waves to export."));
    UnitExportIntf* unit = dynamic_cast<UnitExportIntf*>(remote->Unit() ? remote->Unit() : remoteFiles);
    if (!unit) {
        const QString text = QStringLiteral("No link to the Drune found.");
        ZarMsgBox::critical(nullptr, QStringLiteral("Export Error"), text);
        return Failure(text);
    }
    rawCopy = new CopyRawFiles(unit);
    rawCopy->SetPaths(file->FileName(), folderEdit->text());
    if (ZarMsgBox::guiEnabled()) {
        progress = new SdfExportProgressDialog(this);
        connect(rawCopy, &CopyRawFiles::Progress, progress, &SdfExportProgressDialog::setPos);
        connect(progress, &SdfExportProgressDialog::Abort, this, &SdfExportDialog::Abort);
        // Put away (and never shown later) before the error box comes.
        connect(rawCopy, &CopyRawFiles::ReportingFailure, progress, [this] { progress->setPos(100); });
    }
    hide();
    bool aborted = false;
    const int copied = rawCopy->Run(&aborted);
    ZarRes result;
    if (aborted)
        result = Failure(QStringLiteral("Raw file export aborted."));
    else if (copied != 0)
        result = Failure(
            QStringLiteral("Failed to copy the raw files of %1.\n%2").arg(file->FileName(), rawCopy->ErrorText()));
    delete rawCopy;
    rawCopy = nullptr;
    delete progress;
    progress = nullptr;
    return result;
}

QList<SampleRange> SdfExportDialog::SampleRanges() const
{
    SampleRangeList list;
    switch (rangeBox->currentIndex()) {
    case 0:
        list.append({0, qint64(sdf->NrOfSamples()) - 1});
        break;
    case 1:
        list.append({firstVisible, lastVisible});
        break;
    case 2:
        list.scale = qint64(sdf->SamplesPerCapture());
        list.Parse(rangeText);
        break;
    case 3:
        list.Parse(rangeText);
        break;
    default:
        break;
    }
    return list;
}

ZarRes SdfExportDialog::ExportWaveData()
{
    const SdfFile* file = sdf->File();
    const bool local = dynamic_cast<const SdfFileLocal*>(file) != nullptr;
    if (local) {
        waveExport = new ExportSdfLocal;
    } else if (const auto* remote = dynamic_cast<const SdfFileRemote*>(file)) {
        waveExport = new ExportSdfRemote(
            dynamic_cast<UnitExportIntf*>(remote->Unit() ? remote->Unit() : remoteFiles));
    } else {
        return Failure(QStringLiteral("No waves to export."));
    }
    connect(waveExport, &ExportSdf::Progress, this, [this](qreal percent) { Q_EMIT SdfExportProgress(short(percent)); });
    connect(waveExport, &ExportSdf::Log, this, &SdfExportDialog::Log);
    waveExport->SetSdfIntf(sdf);
    waveExport->SetWavesCfg(wavesCfg);
    waveExport->SetRangeType(rangeBox->currentIndex());
    waveExport->SetSignalSelection(signalsBox->currentIndex());
    waveExport->SetOutputFolder(folderEdit->text());
    const int code = CurrentFormat();
    waveExport->SetFileFormat(code == Csv ? 0 : code == CsvTransitions ? 1 : 2);
    if (local)
        KeepOffSource(TargetPath());
    waveExport->SetFileName(fileNameEdit->text());
    waveExport->SetRadix(radixBox->currentIndex());
    // A file of sample numbers without a single signal is no export.
    if (waveExport->SelectedSignals().isEmpty()) {
        delete waveExport;
        waveExport = nullptr;
        const QString text = QStringLiteral("No signals to export.");
        ZarMsgBox::critical(nullptr, QStringLiteral("Export Error"), text);
        return Failure(text);
    }
    if (waveExport->SetRanges(SampleRanges()) != 0) {
        delete waveExport;
        waveExport = nullptr;
        return Failure(QStringLiteral("The selected samples are outside the database."));
    }
    if (ZarMsgBox::guiEnabled()) {
        progress = new SdfExportProgressDialog(this);
        connect(waveExport, &ExportSdf::Progress, progress, &SdfExportProgressDialog::setPos);
        connect(progress, &SdfExportProgressDialog::Abort, this, &SdfExportDialog::Abort);
    }
    hide();
    bool aborted = false;
    const int result = waveExport->Run(&aborted);
    const QString target = waveExport->FilePath();
    const QString why = waveExport->ErrorText();
    delete waveExport;
    waveExport = nullptr;
    delete progress;
    progress = nullptr;

    if (result == 0) {
        ZarMsgBox::information(nullptr, QString(),
                               aborted ? QStringLiteral("Data export aborted.")
                                       : QStringLiteral("Data exported successfully."));
        // An aborted export leaves part of the samples: no whole file.
        return aborted ? Failure(QStringLiteral("Data export aborted.")) : ZarRes();
    }
    if (result == -1) {
        // A local export fails with -1 only when the file cannot be written;
        // an earlier file of that name is left as it was. The system's
        // reason (a full disk) goes to the box and to a script alike.
        QString text = QStringLiteral("Failed to export the database.");
        if (local && !target.isEmpty() && !why.isEmpty())
            text += QStringLiteral("\n%1 cannot be written: %2.").arg(target, why);
        ZarMsgBox::critical(nullptr, QStringLiteral("Export Error"), text);
        if (!local || target.isEmpty())
            return Failure(QStringLiteral("Failed to export the database."));
        return Failure(why.isEmpty()
                           ? QStringLiteral("Failed to export the database: %1 cannot be written.").arg(target)
                           : QStringLiteral("Failed to export the database: %1 cannot be written: %2.").arg(target, why));
    }
    if (quint32(result) == 0x90090004u) {
        const QString text = QStringLiteral("\nFailed to delete target file %1/%2, target file has been renamed.")
                                 .arg(folderEdit->text(), fileNameEdit->text());
        ZarMsgBox::warning(nullptr, QStringLiteral("Export Warning"), text);
        return Failure(text.trimmed(), quint32(result));
    }
    QString text = QStringLiteral("Failed to export the database (Error : 0x%1).")
                       .arg(quint32(result), 8, 16, QLatin1Char('0'));
    // What the unit or the download said (a full disk here, say).
    if (!why.isEmpty())
        text += QLatin1Char('\n') + why;
    ZarMsgBox::critical(nullptr, QStringLiteral("Export Error"), text);
    return Failure(text, quint32(result));
}

void SdfExportDialog::Abort()
{
    if (sdfCopy)
        sdfCopy->Abort();
    if (waveExport) {
        waveExport->Abort();
        if (auto* remote = qobject_cast<ExportSdfRemote*>(waveExport))
            remote->AbortOnUnit();
    }
    if (rawCopy)
        rawCopy->Abort();
}

bool SdfExportDialog::HasOpenDataBase() const
{
    return sdf && sdf->IsOpen();
}

ScriptCmdHandler* SdfExportDialog::ScriptContext() const
{
    return scriptContext.get();
}

QString SdfExportDialog::DefaultOutputFile()
{
    QString name = sdf && sdf->File() ? sdf->File()->FileName() : QString();
    name.remove(QStringLiteral(".sdf"));
    const int code = CurrentFormat();
    if (code == Csv || code == CsvTransitions)
        name += QStringLiteral(".csv");
    else if (code == Vcd)
        name += QStringLiteral(".vcd");
    else if (code == SdfCopy)
        name += QStringLiteral(".sdf");
    const QFileInfo info(name);
    folderEdit->setText(info.path());
    SaveSettings();
    fileNameEdit->setText(info.fileName());
    SaveSettings();
    // The default lands beside the database: on the dump it was imported
    // from, when that is where it came from.
    return KeepOffSource(name);
}

ZarRes SdfExportDialog::ExportWaves(const QStringList& names)
{
    if (!names.isEmpty()) {
        signalsBox->setCurrentIndex(2);
        if (wavesCfg) {
            for (CfgObject* object : wavesCfg->DisplayList())
                object->SetSelected(object->Type() == CfgObject::Wave && names.contains(object->Name()));
        }
    } else {
        signalsBox->setCurrentIndex(0);
    }
    return Export();
}

// ---------------------------------------------------------------------------

SdfExportDialog* ExportDialogOf(Syrinth* window)
{
    auto* dialog = window->findChild<SdfExportDialog*>(QString(), Qt::FindDirectChildrenOnly);
    if (!dialog) {
        dialog = new SdfExportDialog(window, window->Settings());
        QObject::connect(dialog, &SdfExportDialog::RequestDefaultExportFolder, window,
                         &Syrinth::RequestDefaultExportFolder, Qt::DirectConnection);
        QObject::connect(dialog, &SdfExportDialog::Log, window, &Syrinth::Log);
        QObject::connect(dialog, &SdfExportDialog::RequestDefaultSdfFile, window, &Syrinth::RequestDefaultSdfFile,
                         Qt::DirectConnection);
        QObject::connect(dialog, &SdfExportDialog::RequestLoadSdfFile, window, &Syrinth::LoadSdfFile,
                         Qt::DirectConnection);
        dialog->SetLoadPendingCheck([window] { return window->LoadPending(); });
        dialog->SetImportSourceLookup([window](const QString& database) { return window->ImportSourceOf(database); });
    }
    return dialog;
}

void ShowExportDialog(Syrinth* window, WavePanel* panel)
{
    SdfExportDialog* dialog = ExportDialogOf(window);
    PrepareExportDialog(dialog, panel);
    dialog->exec();
}

void PrepareExportDialog(SdfExportDialog* dialog, WavePanel* panel)
{
    WaveDataBase& database = panel->DataBaseState();
    dialog->SetSdfIntf(&database.Sdf());
    dialog->SetWavesCfg(&database.Cfg());
    dialog->SetRemoteFileIntf(panel->RemoteFiles());
    const WaveSampleRange visible = panel->VisibleRange();
    dialog->SetVisibleSamples(qint64(visible.first), qint64(visible.last));
}
