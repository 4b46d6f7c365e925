// Opening a file that is not a signal database: ImportIntf picks the
// importer by the file's suffix ("vcd": ImportVcd, "rawi":
// ImportDruneRawData, compared exactly), shows the "Importing file..."
// progress dialog with Cancel while it runs, and shows the importer's error
// text in a box titled by the importer ("Syntax Error" for a file that does
// not read). One object serves one request.
//
//     QString sdf;
//     const qint32 code = ImportWaveFile(fileName, window, &sdf);
//     if (code == 0 && !sdf.isEmpty())
//         ... open sdf ...
//
// 0 with an empty name: nothing to open (an other suffix, a cancelled
// import). Non-zero: the import failed and the user has been told why, or
// chose not to import; -1 and the codes of ImportCode (ImportBase.h), or the
// code of a raw data info file that could not be read (0x80040009) or is
// not one (0x8004000A).
#pragma once

#include "common/ZarLog.h"
#include "common/ZarProgressDialog.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class ImportBase;
class ImportDruneRawData;
class ImportVcd;
class QWidget;

// Receives the lines of the import log (on the GUI thread).
using ImportLog = std::function<void(const QString& text, ZarLog::MessageType type)>;

class ImportIntf : public QObject
{
    Q_OBJECT
public:
    // dialogParent: the window of the progress dialog and of the boxes.
    explicit ImportIntf(QWidget* dialogParent = nullptr);
    ~ImportIntf() override;

    qint32 ImportFile(const QString& fileName, QString* sdfName);
    // Where the lines of the import log go (none: nowhere).
    void SetLog(const ImportLog& receiver) { log = receiver; }

    // The progress dialog while an import converts (null otherwise: it goes
    // once the conversion has ended, before the boxes that may follow).
    ZarProgressDialog* ProgressDialog() const { return progressDialog; }

public Q_SLOTS:
    void ProgressValue(quint8 percent);
    void ImportCanceled();

private:
    qint32 RunImporter(ImportBase* importer, const QString& fileName, QString* sdfName);

    ImportVcd* vcdImport = nullptr;
    ImportDruneRawData* rawImport = nullptr;
    QPointer<ZarProgressDialog> progressDialog;
    QPointer<QWidget> dialogParent;
    ImportLog log;
};

// One import, as the wave panel's open-file operation runs it: the code of
// ImportIntf::ImportFile, the new database's name in sdfName; the import
// log's lines go to log.
qint32 ImportWaveFile(const QString& fileName, QWidget* dialogParent, QString* sdfName,
                      const ImportLog& log = ImportLog());
