#include "ImportBase.h"

#include "common/ZarGuiRequest.h"
#include "common/ZarMsgBox.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

qint32 ImportGuiWorker::CheckSdfFile(QString* sdfFile, QWidget* dialogParent)
{
    if (!QFile::exists(*sdfFile))
        return 0;
    // Without boxes (shell, headless) the question answers Yes.
    enum { SaveAs, No, Yes } answer = Yes;
    if (ZarMsgBox::guiEnabled()) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Overwrite File"),
                        QStringLiteral("Are you sure you want to overwrite file %1?").arg(*sdfFile),
                        QMessageBox::NoButton, dialogParent);
        QPushButton* saveAs = box.addButton(QStringLiteral("Save As"), QMessageBox::YesRole);
        QAbstractButton* no = box.addButton(QMessageBox::No);
        QAbstractButton* yes = box.addButton(QMessageBox::Yes);
        box.setEscapeButton(no);
        box.exec();
        answer = box.clickedButton() == saveAs ? SaveAs : box.clickedButton() == yes ? Yes : No;
    }
    switch (answer) {
    case Yes:
        // The old database stays until the new one is complete: the
        // conversion writes beside it and puts its file in place only at
        // the end, so a failed or cancelled import keeps it. A name that
        // no file can take (a folder) is told now, before converting.
        if (QFileInfo(*sdfFile).isDir()) {
            ZarMsgBox::critical(dialogParent, QStringLiteral("Failed to Delete File"),
                                QStringLiteral("File %1 could not be deleted.").arg(*sdfFile));
            return ImportCode::Failed;
        }
        return ImportCode::Ok;
    case SaveAs: {
        QFileDialog dialog(dialogParent, QStringLiteral("Select Signal Database File"), QString(),
                           QStringLiteral("Signal Database File (*.sdf);;All files (*.*)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("sdf"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return ImportCode::Failed;
        // The dialog has asked whether a chosen file that exists may be
        // replaced; the new database takes its place once it is complete.
        *sdfFile = dialog.selectedFiles().first();
        return ImportCode::Ok;
    }
    case No:
        break;
    }
    return ImportCode::Failed;
}

ImportBase::ImportBase(QObject* parent) : QObject(parent), guiWorker(new ImportGuiWorker)
{
    if (QCoreApplication::instance())
        guiWorker->moveToThread(QCoreApplication::instance()->thread());
}

ImportBase::~ImportBase()
{
    guiWorker->deleteLater();
}

QString ImportBase::ErrorTitle(qint32) const
{
    return QStringLiteral("Syntax Error");
}

qint32 ImportBase::CheckSdfFile(QString* sdfFile)
{
    qint32 result = ImportCode::Failed;
    QWidget* parent = dialogParent;
    ZarGuiRequest::Run(guiWorker, [&] { result = guiWorker->CheckSdfFile(sdfFile, parent); },
                       ZarGuiRequest::Wait::ProcessEvents);
    return result;
}

void ImportBase::RunAndWait(const std::function<void()>& work)
{
    QThread* thread = QThread::create(work);
    QEventLoop loop;
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread->start();
    loop.exec();
    thread->wait();
    delete thread;
    Q_EMIT ProgressOver();
}
