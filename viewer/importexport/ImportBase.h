// The base of the viewer's importers, which turn a file that is not a
// signal database (a value change dump, a raw unit capture) into a new one:
// progress signals for the import dialog, the question whether an existing
// database may be replaced, and the wait for a conversion on a worker thread
// during which the GUI stays responsive (progress, Cancel, other windows).
#pragma once

#include "common/ZarLog.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

// Result codes of an import beside 0 (done, or nothing to do) and the codes
// of the raw data info file (sdf/EncodeRawSamples.h).
namespace ImportCode {
constexpr qint32 Ok = 0;
// Refused, failed or not wanted: the user has been told why, or chose so.
constexpr qint32 Failed = -1;
// The old database of a raw import could not be replaced by the new one.
constexpr qint32 OldSdfNotRemoved = -10;
constexpr qint32 TmpNotRenamed = -11;
}  // namespace ImportCode

// The importers' dialogs, on the GUI thread.
class ImportGuiWorker : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // When sdfFile exists: the box "Overwrite File" with Save As, No and
    // Yes. Yes lets the import replace the file once its new database is
    // complete (the file stays until then), Save As replaces the name by the
    // chosen one. 0 to go on, -1 when the user said no or the name cannot
    // take a file.
    qint32 CheckSdfFile(QString* sdfFile, QWidget* dialogParent);
};

class ImportBase : public QObject
{
    Q_OBJECT
public:
    explicit ImportBase(QObject* parent = nullptr);
    ~ImportBase() override;

    // Converts fileName into a new database and names it in sdfName; sets
    // errorText when the reason is to be shown. 0 with an empty sdfName:
    // nothing was made (cancelled). On the GUI thread.
    virtual qint32 Import(const QString& fileName, QString* sdfName, QString* errorText) = 0;
    // Stops a running conversion at its next check. On the GUI thread.
    virtual void Cancel() = 0;
    // The title of the box that shows the error text of a failed import
    // with that code: "Syntax Error", the reader's refusal of the file.
    virtual QString ErrorTitle(qint32 code) const;

    // The window the importer's boxes and dialogs belong to.
    void SetDialogParent(QWidget* parent) { dialogParent = parent; }
    QWidget* DialogParent() const { return dialogParent; }

Q_SIGNALS:
    void ProgressValue(quint8 percent);
    void ProgressText(QString text);
    void ProgressBusy(bool busy);
    // The import log: what the user should know of a conversion that
    // succeeded.
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);
    // The conversion has ended: whoever shows its progress puts it away
    // now, before any box of the import comes (a progress window that
    // appeared over the box, modal to the same window, would leave the box
    // unanswerable).
    void ProgressOver();

protected:
    // The overwrite question of ImportGuiWorker, from any thread.
    qint32 CheckSdfFile(QString* sdfFile);
    // Runs work on a thread of its own and returns when it is done, running
    // this thread's event loop meanwhile, then emits ProgressOver. Not a
    // thread of the global pool: a conversion that lasts minutes would hold
    // one of its few threads from everything else that runs there.
    void RunAndWait(const std::function<void()>& work);

private:
    ImportGuiWorker* guiWorker;
    QPointer<QWidget> dialogParent;
};
