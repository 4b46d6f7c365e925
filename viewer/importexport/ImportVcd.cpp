#include "ImportVcd.h"

#include "VcdReader.h"

#include "common/RegularFile.h"
#include "common/ZarMsgBox.h"
#include "common/ZarReplaceFiles.h"
#include "common/ZarSaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>

#include <cerrno>

QString ImportVcd::SdfNameOf(const QString& vcdFile)
{
    QString name = vcdFile;
    if (name.endsWith(QLatin1String(".vcd")))
        name.chop(4);
    return name + QStringLiteral(".sdf");
}

qint32 ImportVcd::Import(const QString& fileName, QString* sdfName, QString* errorText)
{
    sdfName->clear();
    // A dump that does not open for reading (the user may not read it) or
    // is no regular file (a pipe, a device, a folder) is refused with the
    // reason before anything is asked or written.
    {
        QFile dump;
        QString why;
        if (!ZarNameTaken(fileName)) {
            ZarMsgBox::information(DialogParent(), QStringLiteral("File Error"),
                                   QStringLiteral("File %1 not found.").arg(fileName));
            return ImportCode::Failed;
        }
        if (!ZarOpenRegularFile(dump, fileName, QIODevice::NotOpen, &why)) {
            ZarMsgBox::critical(DialogParent(), QStringLiteral("File Error"),
                                ZarWithReason(QStringLiteral("File %1 could not be read.").arg(fileName), why));
            return ImportCode::Failed;
        }
    }
    QString sdf = SdfNameOf(fileName);
    const qint32 checked = CheckSdfFile(&sdf);
    if (checked != 0)
        return checked;
    // "Save As" onto the dump itself would write over what is being read.
    if (QFileInfo(sdf).canonicalFilePath() == QFileInfo(fileName).canonicalFilePath()) {
        ZarMsgBox::critical(DialogParent(), QStringLiteral("File Error"),
                            QStringLiteral("File %1 is the file being imported.").arg(sdf));
        return ImportCode::Failed;
    }

    // An earlier database of the name, which the user agreed to replace,
    // stays until the new one is complete: the new one is written beside it
    // and renamed over it, which also replaces a read-only file in a folder
    // that takes new files. A folder that does not is told now. What an
    // import killed on the way left beside it goes first. The file written
    // is made by the import itself, exclusively, also where no database
    // stood: in a folder that others may write, a name the import did not
    // make may be a link that another account put there.
    const QString kind = QStringLiteral("part");
    ZarRemoveLeftParts(sdf, kind);
    const bool earlier = ZarNameTaken(sdf);
    ZarHeldPart part;
    {
        QString why;
        if (!part.TakeWithWork(sdf, kind, &why)) {
            if (earlier)
                TellNotReplaced(sdf, why);
            else
                ZarMsgBox::critical(
                    DialogParent(), QStringLiteral("File Error"),
                    ZarWithReason(QStringLiteral("File %1 could not be converted into %2.").arg(fileName, sdf), why));
            return ImportCode::Failed;
        }
    }
    const QString written = part.WorkName();

    VcdReader converter;
    connect(&converter, &VcdReader::ProgressValue, this, &ImportBase::ProgressValue);
    connect(&converter, &VcdReader::ProgressText, this, &ImportBase::ProgressText);
    connect(&converter, &VcdReader::ProgressBusy, this, &ImportBase::ProgressBusy);
    // Kept on the conversion's thread, passed on here once it has ended.
    QList<QPair<QString, ZarLog::MessageType>> logLines;
    connect(
        &converter, &VcdReader::Log, this,
        [&logLines](const QString& text, ZarLog::MessageType type, bool) { logLines.append(qMakePair(text, type)); },
        Qt::DirectConnection);
    converter.SetFileNames(fileName, written);
    cancelled = false;
    reader = &converter;
    int result = -1;
    RunAndWait([&converter, &result] { result = converter.Run(); });
    reader = nullptr;

    // The reader writes the new database beside its name and puts it in
    // place only when it converted everything: a refused, failed or
    // cancelled conversion leaves no file behind, and an older database of
    // the name, which the user agreed to replace, stays as it was.
    const bool converted = result == 0 && converter.ErrorText().isEmpty() && !converter.IsAborted() && !cancelled;
    if (!converted)
        QFile::remove(written);
    if (result != 0 || !converter.ErrorText().isEmpty()) {
        *errorText = converter.ErrorText();
        // Not a refused text: the dump could not be read or the database
        // not be made.
        if (errorText->isEmpty())
            ZarMsgBox::critical(
                DialogParent(), QStringLiteral("File Error"),
                ZarWithReason(QStringLiteral("File %1 could not be converted into %2.").arg(fileName, sdf),
                              converter.FailureReason()));
        return ImportCode::Failed;
    }
    if (converter.IsAborted() || cancelled)
        return ImportCode::Ok;
    if (earlier)
        ZarKeepPermissions(written, sdf);
    if (!ZarRenameOver(written, sdf)) {
        const QString why = qt_error_string(errno);
        QFile::remove(written);
        TellNotReplaced(sdf, why);
        return ImportCode::Failed;
    }
    for (const auto& line : qAsConst(logLines))
        Q_EMIT Log(line.first, line.second);
    *sdfName = sdf;
    return ImportCode::Ok;
}

void ImportVcd::TellNotReplaced(const QString& sdf, const QString& why)
{
    ZarMsgBox::critical(DialogParent(), QStringLiteral("Failed to Delete File"),
                        ZarWithReason(QStringLiteral("File %1 could not be deleted.").arg(sdf), why));
}

void ImportVcd::Cancel()
{
    cancelled = true;
    if (reader)
        reader->Abort();
}
