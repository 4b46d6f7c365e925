// The project file operations of NerithConfig: the tabs and the dock layout
// to and from the remembered .ner file.
#include "NerithCodes.h"
#include "NerithConfig.h"
#include "NerithProjectFile.h"

#include "common/RegularFile.h"
#include "common/ZarSaveFile.h"
#include "viewer/widgets/Syrinth.h"

#include <qtadvanceddocking/DockManager.h>
#include <qtadvanceddocking/DockWidget.h>
#include <qtadvanceddocking/DockWidgetTab.h>
#include <qtadvanceddocking/FloatingDockContainer.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPair>
#include <QSet>
#include <QTimer>

namespace {

// Projects are a few kilobytes; a larger file is read as before, without
// keeping its bytes.
constexpr qint64 MaxKeptProjectBytes = 16 * 1024 * 1024;

void AddNerithError(ZarRes& res, quint32 code, const QString& fileName)
{
    res.AddEntry(code, NerithCodeText(code, fileName), ZarRes::SevError);
}

}  // namespace

QByteArray NerithConfig::DocumentBytes() const
{
    QList<NerithProjectFile::Tab> stored;
    for (ads::CDockWidget* dock : dockManager->dockWidgetsMap()) {
        const QString file = TabFile(dock);
        stored.append({dock->tabWidget()->text(), file.isEmpty() ? QString() : RelativePath(file),
                       dock->objectName().toInt()});
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    NerithProjectFile::Write(buffer, stored, dockManager->saveState(0));
    return bytes;
}

void NerithConfig::SettleProjectBytes()
{
    if (!projectBytes.isEmpty() && !layoutTouched)
        projectBytesAsWritten = DocumentBytes();
}

bool NerithConfig::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::Wheel:
        break;
    default:
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    // A press in the tabs or a floating window may change the layout; one
    // in the menu bar (the save itself) does not.
    if (dockManager->isAncestorOf(widget) || widget == dockManager)
        layoutTouched = true;
    for (ads::CFloatingDockContainer* floating : dockManager->floatingWidgets())
        if (floating == widget->window())
            layoutTouched = true;
    return false;
}

ZarRes NerithConfig::WriteProject()
{
    ZarRes res;
    if (dockManager->dockWidgetsMap().isEmpty())
        return res;

    QString fileName = ProjectFile();
    if (QFileInfo(fileName).suffix() != QLatin1String("ner"))
        fileName += QStringLiteral(".%1").arg(QStringLiteral("ner"));

    const QByteArray now = DocumentBytes();
    const bool unchanged = !projectBytes.isEmpty() && now == projectBytesAsWritten;
    const QByteArray& bytes = unchanged ? projectBytes : now;

    // Written beside the old file and renamed over it: a failure leaves the
    // old project as it was.
    ZarSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        AddNerithError(res, NerithCode::ProjectOpen, fileName);
        return res;
    }
    // Every write is checked before the old project is replaced: a full
    // disk leaves it whole.
    if (file.write(bytes) != bytes.size())
        file.cancelWriting();
    if (!file.Commit()) {
        AddNerithError(res, NerithCode::ProjectWrite, fileName);
        return res;
    }
    if (!unchanged) {
        projectBytes = now;
        projectBytesAsWritten = now;
    }
    SetProjectFile(fileName);
    return res;
}

ZarRes NerithConfig::ReadProject()
{
    ZarRes res;
    const QString fileName = ProjectFile();
    // A pipe would hold the window until a writer came, a device would be
    // read without end: both are refused as they open, with the reason.
    QFile file;
    QString why;
    if (!ZarOpenRegularFile(file, fileName, QIODevice::NotOpen, &why)) {
        res.AddEntry(NerithCode::ProjectOpen, ZarWithReason(NerithCodeText(NerithCode::ProjectOpen, fileName), why),
                     ZarRes::SevError);
        CloseAllTabs(true);
        AddNerithError(res, NerithCode::ProjectInvalid, fileName);
        return res;
    }
    // Read whole before anything changes: a file of another kind, or one
    // cut short or damaged, leaves the tabs as they are. A file of a size
    // projects have is read into memory first and its bytes kept.
    projectBytes.clear();
    projectBytesAsWritten.clear();
    QByteArray bytes;
    NerithProjectFile::Document doc;
    if (file.size() <= MaxKeptProjectBytes) {
        bytes = file.readAll();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        doc = NerithProjectFile::Read(buffer);
    } else {
        doc = NerithProjectFile::Read(file);
    }
    file.close();
    using Document = NerithProjectFile::Document;
    if (doc.kind == Document::NotNerith || doc.kind == Document::WrongUuid || doc.damaged) {
        AddNerithError(res, NerithCode::ProjectInvalid, fileName);
        return res;
    }
    if (doc.tooManyTabs) {
        AddNerithError(res, NerithCode::TooManyTabs, fileName);
        return res;
    }

    CloseAllTabs(false);
    // A tab repeated with its id and its database (a copy in a hand-made
    // file) is opened once. Two tabs of one database under ids of their own
    // stay two, as loading a file twice makes them.
    QSet<QPair<int, QString>> opened;
    bool openedAll = true;
    for (const NerithProjectFile::Tab& tab : doc.tabs) {
        // A tab without a file is not re-created.
        if (tab.dataBase.isEmpty()) {
            openedAll = false;
            continue;
        }
        const QPair<int, QString> key(tab.id, QDir::cleanPath(AbsolutePath(tab.dataBase)));
        if (opened.contains(key)) {
            openedAll = false;
            continue;
        }
        opened.insert(key);
        auto* viewer = new Syrinth(nullptr, viewerSettings);
        viewer->QueueLoadSdfFile(AbsolutePath(tab.dataBase));
        NewTab(tab.dataBase, viewer, tab.tabName, tab.id, nullptr);
    }
    // The tabs are registered under their ids: the library finds them in
    // the layout by object name. Its answer is not checked: a layout it
    // cannot read leaves the tabs where they were placed.
    if (doc.hasDockState) {
        rearranging = true;
        dockManager->restoreState(doc.dockState, 0);
        rearranging = false;
    }
    if (openedAll && doc.kind == Document::Valid && !bytes.isEmpty()) {
        projectBytes = bytes;
        projectBytesAsWritten = DocumentBytes();
        layoutTouched = false;
        settling = true;
        qApp->installEventFilter(this);
        for (int after : {0, 100, 400})
            QTimer::singleShot(after, this, &NerithConfig::SettleProjectBytes);
        QTimer::singleShot(1000, this, [this] {
            SettleProjectBytes();
            qApp->removeEventFilter(this);
            settling = false;
        });
    }
    // Read like a valid file, and still reported.
    if (doc.kind == Document::NoUuid)
        AddNerithError(res, NerithCode::ProjectInvalid, fileName);
    return res;
}
