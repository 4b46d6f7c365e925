#include "ImportIntf.h"

#include "ImportDruneRawData.h"
#include "ImportVcd.h"

#include "common/ZarMsgBox.h"
#include "common/ZarProgressDialog.h"

ImportIntf::ImportIntf(QWidget* dialogParent) : dialogParent(dialogParent) {}

ImportIntf::~ImportIntf()
{
    delete progressDialog;
}

qint32 ImportIntf::ImportFile(const QString& fileName, QString* sdfName)
{
    QString ignored;
    if (!sdfName)
        sdfName = &ignored;
    sdfName->clear();
    if (fileName.isEmpty())
        return ImportCode::Ok;
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot < 0 ? QString() : fileName.mid(dot + 1);
    qint32 result = ImportCode::Ok;
    if (suffix == QLatin1String("vcd")) {
        vcdImport = new ImportVcd(this);
        result = RunImporter(vcdImport, fileName, sdfName);
        delete vcdImport;
        vcdImport = nullptr;
    } else if (suffix == QLatin1String("rawi")) {
        rawImport = new ImportDruneRawData(this);
        result = RunImporter(rawImport, fileName, sdfName);
        delete rawImport;
        rawImport = nullptr;
    }
    return result;
}

qint32 ImportIntf::RunImporter(ImportBase* importer, const QString& fileName, QString* sdfName)
{
    importer->SetDialogParent(dialogParent);
    progressDialog = new ZarProgressDialog(QStringLiteral("Importing file..."), QStringLiteral("Cancel"), 0, 100,
                                           dialogParent);
    progressDialog->setWindowModality(Qt::WindowModal);
    progressDialog->setMinimumDuration(100);
    connect(importer, &ImportBase::ProgressValue, this, &ImportIntf::ProgressValue);
    connect(importer, &ImportBase::ProgressText, progressDialog, &ZarProgressDialog::setLabelText);
    connect(importer, &ImportBase::ProgressBusy, progressDialog, &ZarProgressDialog::setBusy);
    connect(progressDialog, &ZarProgressDialog::canceled, this, &ImportIntf::ImportCanceled);
    // Gone before the importer's boxes: its delayed show would otherwise
    // bring it up over them. Reports of the conversion still queued then
    // find no dialog.
    connect(importer, &ImportBase::ProgressOver, this, [this] { delete progressDialog; });
    // Escape and the window's close button cancel as well.
    connect(progressDialog, &QDialog::rejected, this, &ImportIntf::ImportCanceled);
    // An importer gives its log lines on this thread, before it returns.
    connect(importer, &ImportBase::Log, this, [this](const QString& text, ZarLog::MessageType type, bool) {
        if (log)
            log(text, type);
    });

    QString errorText;
    const qint32 result = importer->Import(fileName, sdfName, &errorText);
    delete progressDialog;

    if (result != 0 && !errorText.isEmpty())
        ZarMsgBox::critical(dialogParent, importer->ErrorTitle(result), errorText);
    return result;
}

void ImportIntf::ProgressValue(quint8 percent)
{
    if (progressDialog)
        progressDialog->setValue(percent);
}

void ImportIntf::ImportCanceled()
{
    if (vcdImport)
        vcdImport->Cancel();
    if (rawImport)
        rawImport->Cancel();
}

qint32 ImportWaveFile(const QString& fileName, QWidget* dialogParent, QString* sdfName, const ImportLog& log)
{
    ImportIntf import(dialogParent);
    import.SetLog(log);
    return import.ImportFile(fileName, sdfName);
}
