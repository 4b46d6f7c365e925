#include "ImportVcd.h"

#include "VcdReader.h"

#include "common/ZarMsgBox.h"
#include "common/ZarSaveFile.h"

#include <QFileInfo>
#include <QList>
#include <QPair>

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
    if (!QFileInfo(fileName).isFile()) {
        ZarMsgBox::information(DialogParent(), QStringLiteral("File Error"),
                               QStringLiteral("File %1 not found.").arg(fileName));
        return ImportCode::Failed;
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
    converter.SetFileNames(fileName, sdf);
    cancelled = false;
    reader = &converter;
    int result = -1;
    RunAndWait([&converter, &result] { result = converter.Run(); });
    reader = nullptr;

    // The reader writes the new database beside its name and puts it in
    // place only when it converted everything: a refused, failed or
    // cancelled conversion leaves no file behind, and an older database of
    // the name, which the user agreed to replace, stays as it was.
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
    for (const auto& line : qAsConst(logLines))
        Q_EMIT Log(line.first, line.second);
    *sdfName = sdf;
    return ImportCode::Ok;
}

void ImportVcd::Cancel()
{
    cancelled = true;
    if (reader)
        reader->Abort();
}
