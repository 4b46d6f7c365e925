#include "AdminDruneLogBrowser.h"

#include "AdminCommands.h"

#include "common/ZarMsgBox.h"
#include "unitclient/DcCmdEmit.h"
#include "unitclient/DcRfmFileItem.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QLocale>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QThread>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

const QString LogFolder = QStringLiteral("HOME/../log");
const QString ManagerLog = QStringLiteral("DruneManLog.html");

}  // namespace

AdminDruneLogBrowser::AdminDruneLogBrowser(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Form"));
    resize(1000, 600);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto* title = new QHBoxLayout;
    title->setObjectName(QStringLiteral("title_horizontalLayout"));
    title->setContentsMargins(0, 6, 0, 6);
    title->addStretch();
    auto* label = new QLabel(QStringLiteral("<b>Log Files Browser</b>"), this);
    label->setObjectName(QStringLiteral("druneSessions_label"));
    title->addWidget(label);
    title->addSpacing(74);
    layout->addLayout(title);

    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("buttons_horizontalLayout"));
    logFiles = new QComboBox(this);
    logFiles->setObjectName(QStringLiteral("logFile_comboBox"));
    logFiles->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* reload = new QPushButton(QStringLiteral("Reload"), this);
    reload->setObjectName(QStringLiteral("reload_pushButton"));
    auto* save = new QPushButton(QStringLiteral("Save Log File"), this);
    save->setObjectName(QStringLiteral("saveLog_pushButton"));
    buttons->addWidget(logFiles, 1);
    buttons->addSpacing(10);
    buttons->addWidget(reload);
    buttons->addWidget(save);
    buttons->addStretch();
    layout->addLayout(buttons);
    text = new QPlainTextEdit(this);
    text->setObjectName(QStringLiteral("log_plainTextEdit"));
    text->setReadOnly(true);
    // A view of a file: nothing to undo, and the undo steps of a long log
    // would hold its text a second time.
    text->setUndoRedoEnabled(false);
    layout->addWidget(text, 1);

    connect(logFiles, &QComboBox::currentTextChanged, this,
            &AdminDruneLogBrowser::on_logFile_comboBox_currentTextChanged);
    connect(reload, &QPushButton::clicked, this, &AdminDruneLogBrowser::on_reload_pushButton_clicked);
    connect(save, &QPushButton::clicked, this, &AdminDruneLogBrowser::on_saveLog_pushButton_clicked);
    connect(this, &AdminDruneLogBrowser::RequestUpdateLogFileComboBox, this,
            &AdminDruneLogBrowser::UpdateLogFileComboBox);
    connect(this, &AdminDruneLogBrowser::DownloadDone, this, &AdminDruneLogBrowser::HandleDownloadDone);
    connect(this, &AdminDruneLogBrowser::DownloadFailed, this, &AdminDruneLogBrowser::EndLoad);
    qRegisterMetaType<AdminDruneLogBrowser::ShownLog>();
    connect(this, &AdminDruneLogBrowser::ShownLogRead, this, &AdminDruneLogBrowser::ShowLog, Qt::QueuedConnection);
}

AdminDruneLogBrowser::~AdminDruneLogBrowser()
{
    closing = true;
    // A listing still waiting passes its command through this thread.
    for (QFuture<void>& worker : workers) {
        while (!worker.isFinished()) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            QThread::msleep(1);
        }
    }
}

void AdminDruneLogBrowser::Start(QFuture<void> future)
{
    workers.erase(std::remove_if(workers.begin(), workers.end(), [](const QFuture<void>& f) { return f.isFinished(); }),
                  workers.end());
    workers.append(future);
}

QString AdminDruneLogBrowser::RemoteLogPath(const QString& name)
{
    return QStringLiteral("%1/%2").arg(LogFolder, name);
}

QString AdminDruneLogBrowser::LocalLogPath(const QString& name) const
{
    return QStringLiteral("%1/log/%2").arg(tempDir.path(), name);
}

void AdminDruneLogBrowser::setVisible(bool visible)
{
    // The list is read again each time the page is shown.
    if (visible && !closing)
        Start(QtConcurrent::run([this] { Init(); }));
    QWidget::setVisible(visible);
}

void AdminDruneLogBrowser::Init()
{
    QStringList names;
    ListLogFiles(names);
    std::sort(names.begin(), names.end());
    Q_EMIT RequestUpdateLogFileComboBox(names);
}

ZarRes AdminDruneLogBrowser::ListLogFiles(QStringList& names)
{
    names.clear();
    QList<DcRfmFileItem*> items;
    auto* cmd = new DcCmdFileManagement;
    cmd->SetGetFolderInfo(true);
    cmd->SetFolderPath(LogFolder);
    cmd->SetFolderInfoOutput(&items);
    ZarRes res = AdminCommands::SendAndWait(this, &AdminDruneLogBrowser::DcCmdSignal, cmd);
    if (res.HasError()) {
        Q_EMIT Log(res.MessagesText(false), ZarLog::Error, false);
    } else {
        for (const DcRfmFileItem* item : items)
            if (item->type == DcRfmFileItem::File)
                names << item->name;
    }
    qDeleteAll(items);
    return res;
}

void AdminDruneLogBrowser::UpdateLogFileComboBox(QStringList names)
{
    logFiles->blockSignals(true);
    const bool firstFill = logFiles->count() == 0;
    const int previous = logFiles->currentIndex();
    logFiles->clear();
    logFiles->addItems(names);
    logFiles->blockSignals(false);
    if (firstFill) {
        const int manager = names.indexOf(ManagerLog);
        if (manager < 0)
            return;
        if (logFiles->currentIndex() == manager)
            LoadSelectedLogFile();
        else
            logFiles->setCurrentIndex(manager);
    } else if (previous < logFiles->count()) {
        // The selection follows the position; the log loads again only when
        // that changes the current entry.
        logFiles->setCurrentIndex(previous);
    }
}

void AdminDruneLogBrowser::on_logFile_comboBox_currentTextChanged(const QString&)
{
    LoadSelectedLogFile();
}

void AdminDruneLogBrowser::on_reload_pushButton_clicked()
{
    LoadSelectedLogFile();
}

void AdminDruneLogBrowser::LoadSelectedLogFile()
{
    // Loads never overlap: a second one waits until the first is shown.
    while (loading) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(1);
    }
    loading = true;
    const QString name = logFiles->currentText();
    logFiles->setEnabled(false);
    loadProgress = new QProgressDialog(this);
    loadProgress->setWindowFlags((loadProgress->windowFlags() | Qt::CustomizeWindowHint)
                                 & ~Qt::WindowCloseButtonHint);
    loadProgress->setRange(0, 100);
    loadProgress->setValue(0);
    loadProgress->setCancelButton(nullptr);
    loadProgress->setLabelText(QStringLiteral("Loading file %1...").arg(name));
    loadProgress->show();
    Start(QtConcurrent::run([this, name] { DownloadLogFile(name); }));
}

ZarRes AdminDruneLogBrowser::DownloadLogFile(const QString& name)
{
    // The engine's transfer writes the result until it sets the done flag;
    // a page that goes before that leaves it to the engine.
    auto* res = new ZarRes;
    const DcCmdFlag done = NewDcCmdFlag();
    auto* cmd = new DcCmdFileManagement;
    cmd->SetDownload(true);
    cmd->SetSourcePath(RemoteLogPath(name));
    cmd->SetDestination(QStringLiteral("%1/log").arg(tempDir.path()));
    // The unit path climbs out of the home folder; under its bare name the
    // copy lands at the same place and cannot leave the download folder.
    cmd->SetKeepPath(false);
    cmd->SetDoneFlag(done);
    cmd->SetCancelledFlag(NewDcCmdFlag());
    cmd->result = res;
    auto* proxy = new DcCmdProgressProxy;
    connect(proxy, &DcCmdProgressProxy::Progress, this, &AdminDruneLogBrowser::DownloadProgress);
    cmd->SetProgressProxy(proxy);
    Q_EMIT DcCmdSignal(cmd);
    while (!done->load() && !closing) {
        QThread::usleep(1);
        QCoreApplication::processEvents();
    }
    if (!done->load()) {
        // Abandoned: the engine may still write into both.
        return ZarRes();
    }
    QCoreApplication::removePostedEvents(proxy);
    delete proxy;
    const ZarRes out = *res;
    delete res;
    if (out.HasError()) {
        Q_EMIT Log(QStringLiteral("Failed to load file %1.").arg(name), ZarLog::Info, false);
        Q_EMIT DownloadFailed();
    } else {
        Q_EMIT DownloadDone(LocalLogPath(name));
    }
    return out;
}

void AdminDruneLogBrowser::DownloadProgress(DcProgress progress)
{
    if (loadProgress)
        loadProgress->setValue(progress.percent);
}

void AdminDruneLogBrowser::EndLoad()
{
    delete loadProgress;
    loadProgress = nullptr;
    logFiles->setEnabled(true);
    loading = false;
}

AdminDruneLogBrowser::ShownLog AdminDruneLogBrowser::ReadShownLog(const QString& path, qint64 maxBytes)
{
    ShownLog shown;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return shown;
    shown.opened = true;
    shown.fileBytes = file.size();
    QByteArray bytes;
    if (shown.fileBytes > maxBytes && file.seek(shown.fileBytes - maxBytes)) {
        bytes = file.read(maxBytes);
        // From the first whole line: the cut goes through a line, or even
        // through a character.
        const int lineEnd = bytes.indexOf('\n');
        if (lineEnd >= 0 && lineEnd + 1 < bytes.size())
            bytes.remove(0, lineEnd + 1);
        shown.skippedBytes = shown.fileBytes - bytes.size();
    } else {
        bytes = file.readAll();
    }
    // As a text-mode read gives it.
    bytes.replace("\r\n", "\n");
    shown.text = QString::fromUtf8(bytes);
    // A cut document is no document: the end of a long HTML log shows as
    // its text.
    shown.rich = shown.skippedBytes == 0 && Qt::mightBeRichText(shown.text);
    return shown;
}

void AdminDruneLogBrowser::HandleDownloadDone(QString logFilePath)
{
    // The dialog stays until the text is shown; the file is read beside
    // the window.
    if (loadProgress)
        loadProgress->setLabelText(QStringLiteral("Showing file %1...").arg(QFileInfo(logFilePath).fileName()));
    Start(QtConcurrent::run([this, logFilePath] { Q_EMIT ShownLogRead(logFilePath, ReadShownLog(logFilePath)); }));
}

void AdminDruneLogBrowser::ShowLog(QString logFilePath, AdminDruneLogBrowser::ShownLog shown)
{
    text->clear();
    if (!shown.opened) {
        Q_EMIT Log(QStringLiteral("Failed to open file '%1'").arg(logFilePath), ZarLog::Info, false);
        EndLoad();
        return;
    }
    if (shown.rich) {
        text->appendHtml(shown.text);
        EndLoad();
        return;
    }
    QString content = shown.text;
    if (shown.skippedBytes > 0) {
        const QLocale locale;
        content.prepend(QStringLiteral("[The first %1 of the %2 bytes of this log are not shown: its end follows. "
                                       "Save Log File keeps the whole log.]\n")
                            .arg(locale.toString(shown.skippedBytes), locale.toString(shown.fileBytes)));
    }
    AppendPieces(content, 0);
}

void AdminDruneLogBrowser::AppendPieces(const QString& content, int offset)
{
    int end = qMin(content.size(), offset + PieceChars);
    // Never between the two halves of a character.
    if (end < content.size() && content.at(end - 1).isHighSurrogate())
        ++end;
    QTextCursor cursor(text->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(content.mid(offset, end - offset));
    if (end >= content.size()) {
        text->moveCursor(QTextCursor::End);
        EndLoad();
        return;
    }
    if (loadProgress)
        loadProgress->setValue(int(qint64(end) * 100 / content.size()));
    QTimer::singleShot(0, this, [this, content, end] { AppendPieces(content, end); });
}

void AdminDruneLogBrowser::on_saveLog_pushButton_clicked()
{
    QString proposed = logFiles->currentText();
    if (!lastSaveFolder.isEmpty())
        proposed = QStringLiteral("%1/%2").arg(lastSaveFolder, proposed);
    const QString target = QFileDialog::getSaveFileName(this, QStringLiteral("Select FileName"), proposed, QString());
    if (target.isEmpty())
        return;
    lastSaveFolder = QFileInfo(target).path();
    SaveLogFile(target);
}

void AdminDruneLogBrowser::SaveLogFile(const QString& target)
{
    if (QFile::exists(target) && !QFile::remove(target)) {
        ZarMsgBox::warning(this, QString(),
                           QStringLiteral("Failed to delete file '%1'.\nLog file was not saved.").arg(target));
        return;
    }
    if (!QFile::copy(LocalLogPath(logFiles->currentText()), target))
        ZarMsgBox::warning(this, QString(),
                           QStringLiteral("Failed to save file '%1'.\nLog file was not saved.").arg(target));
}
