#include "Syrinth.h"

#include "viewer/importexport/ImportIntf.h"
#include "MainMenu.h"
#include "MainToolbar.h"
#include "viewer/model/SettingsExportImport.h"
#include "SettingsExportImportDialog.h"
#include "viewer/importexport/SdfExportDialog.h"
#include "viewer/model/ShellActions.h"
#include "viewer/model/SyrinthPersistentSettings.h"
#include "viewer/model/UserAction.h"
#include "viewer/model/UserActionQueue.h"
#include "viewer/model/WaitCursor.h"
#include "WavePanel.h"
#include "viewer/model/chSyrinth.h"
#include "common/ZarGuiRequest.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// While an import runs, a close of the window that holds the viewer (the
// program's, or a floating one) waits: the import is cancelled, the user is
// told so in the window's log (Nerith's status bar), and the window closes
// once the import has stopped. Closed at once, the window would take the
// viewer with it while the import is still on the stack.
class ImportCloseGuard : public QObject
{
public:
    ImportCloseGuard(Syrinth* viewer, ImportIntf* import, const QString& fileName)
        : viewer(viewer), import(import), fileName(fileName)
    {
        for (QWidget* window = viewer->window(); window;
             window = window->parentWidget() ? window->parentWidget()->window() : nullptr) {
            window->installEventFilter(this);
            windows.append(window);
        }
    }
    ~ImportCloseGuard() override
    {
        for (const QPointer<QWidget>& window : qAsConst(windows))
            if (window)
                window->removeEventFilter(this);
        if (QPointer<QWidget> window = closed)
            QTimer::singleShot(0, window, [window] {
                if (window)
                    window->close();
            });
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::Close)
            return false;
        event->ignore();
        if (!closed) {
            closed = qobject_cast<QWidget*>(object);
            Q_EMIT viewer->Log(
                QStringLiteral("The import of %1 is cancelled: the window closes once it has stopped.").arg(fileName),
                ZarLog::Info, false);
            import->ImportCanceled();
        }
        return true;
    }

private:
    Syrinth* viewer;
    ImportIntf* import;
    QString fileName;
    QVector<QPointer<QWidget>> windows;
    QPointer<QWidget> closed;
};

// The panel opens a dump or a raw capture on its action worker; the import
// shows its progress dialog and boxes, so it runs on the window's thread
// while the worker waits.
class SyrinthImporter : public WaveFileImporter
{
public:
    explicit SyrinthImporter(Syrinth* window) : window(window) {}
    qint32 ImportFile(const QString& fileName, QString* sdfPath) override
    {
        qint32 result = -1;
        // The import log goes where the window's log goes.
        Syrinth* viewer = window;
        const ImportLog log = [viewer](const QString& text, ZarLog::MessageType type) {
            Q_EMIT viewer->Log(text, type, false);
        };
        if (!ZarGuiRequest::Run(window, [&] {
                ImportIntf import(window);
                import.SetLog(log);
                const ImportCloseGuard guard(window, &import, fileName);
                result = import.ImportFile(fileName, sdfPath);
                // Kept for the exports, which must not write over it.
                if (result == 0 && sdfPath && !sdfPath->isEmpty())
                    sources.insert(QFileInfo(*sdfPath).absoluteFilePath(), QFileInfo(fileName).absoluteFilePath());
            }))
            return -1;
        return result;
    }
    // GUI thread.
    QString SourceOf(const QString& database) const
    {
        return sources.value(QFileInfo(database).absoluteFilePath());
    }

private:
    Syrinth* window;
    // Database made by an import: the file it was made of.
    QHash<QString, QString> sources;
};

}  // namespace

// Q_INIT_RESOURCE must stand outside any namespace.
static void InitSyrinthResources()
{
    Q_INIT_RESOURCE(SyrinthResources);
}

namespace {

// The style sheet's text up to its first NUL byte.
QString StyleSheet(const QString& resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray text = file.readAll();
    const int nul = text.indexOf('\0');
    if (nul >= 0)
        text.truncate(nul);
    return QString::fromUtf8(text);
}

}  // namespace

Syrinth::Syrinth(QWidget* parent, SyrinthPersistentSettings* sharedSettings) : QMainWindow(parent)
{
    InitSyrinthResources();
    UserActionQueue::RegisterMetaTypes();
    UiLocker::RegisterMetaTypes();
    setStyleSheet(StyleSheet(QStringLiteral(":resources/styles/default_style_linux.qss")));
    setAutoFillBackground(false);

    if (sharedSettings) {
        settings = sharedSettings;
    } else {
        ownSettings = std::make_unique<SyrinthPersistentSettings>();
        settings = ownSettings.get();
    }
    waitCursor = std::make_unique<WaitCursor>();

    SetupForm();

    menu = std::make_unique<MainMenu>(menuBar());
    toolbar = std::make_unique<MainToolbar>(findChild<QToolBar*>(QStringLiteral("mainToolBar")));
    rootHandler = std::make_unique<UserActionHandler>();
    // The toolbar first: it holds the only control that a lock disables.
    locker = std::make_unique<UiLocker>(QList<UiLockTarget*>{toolbar.get(), menu.get()});

    connect(panel, &WavePanel::DataBaseLoaded, this, &Syrinth::DataBaseLoaded);
    connect(panel, &WavePanel::ConnectDrune, this, &Syrinth::ConnectDrune);
    connect(panel, &WavePanel::Log, this, &Syrinth::Log);
    connect(panel, &WavePanel::StatusText, this, &Syrinth::StatusText);
    panel->Attach(settings, locker.get(), waitCursor.get());
    importer = std::make_unique<SyrinthImporter>(this);
    panel->SetImporter(importer.get());

    connect(panel, &WavePanel::UiSetLock, this, &Syrinth::UiSetLock);
    connect(panel, &WavePanel::DataBaseChanged, this, &Syrinth::DataBaseChanged);
    connect(panel, &WavePanel::DefaultSettingsChanged, this, &Syrinth::DefaultSettingsChanged);

    queue = std::make_unique<UserActionQueue>(rootHandler.get());
    connect(menu.get(), &MainMenu::UserActionEvent, queue.get(), &UserActionQueue::Add);
    connect(toolbar.get(), &MainToolbar::UserActionEvent, queue.get(), &UserActionQueue::Add);

    // The chain: the window's own types first, then the panel's.
    windowHandler = std::make_unique<SyrinthUah>(static_cast<SyrinthOperations*>(this));
    rootHandler->AddHandler(windowHandler.get());
    connect(panel, &WavePanel::UserActionEvent, queue.get(), &UserActionQueue::Add);
    // A file chosen with the Load button opens as a queued load: counted
    // among the pending loads, cut short when the window closes.
    connect(panel, &WavePanel::OpenChosen, this, &Syrinth::QueueLoadSdfFile);
    rootHandler->AddHandler(panel->ActionHandler());

    scriptContext = std::make_unique<chSyrinth>();
    // The export dialog exists from the start, so that scripts reach its
    // context; each command first hands it what the panel shows now.
    SdfExportDialog* exportDialog = ExportDialogOf(this);
    scriptContext->AddContext(exportDialog->ScriptContext());
    scriptContext->SetBeforeCommand([this, exportDialog] { PrepareExportDialog(exportDialog, panel); });
}

Syrinth::~Syrinth()
{
    // Nothing of this window reaches its host from here on. The waits below
    // serve the thread's events, and the host may be going itself (the tab,
    // the page or the program's window that holds this one): a report still
    // on its way from the worker, such as the end of a load cut short,
    // would reach a handler that tears down what is being destroyed.
    blockSignals(true);
    // The line of a load cut short goes from the host's status bar now: the
    // end of the load that would clear it reaches nobody.
    if (endStatusLine)
        endStatusLine();
    // A refresh still running must not add rows to columns that go with
    // the window's parent.
    panel->BeginClose();
    // The export dialog and its context go before anything below serves
    // events: a dialog never shown still has events waiting, and nothing
    // may deliver them while the window's hosts are being torn down.
    scriptContext.reset();
    delete ExportDialogOf(this);
    // Serves or drops what still waits and stops the worker, while the
    // handlers and the controls they touch still exist.
    queue.reset();
    panel->StopHandling();
    panel->SetImporter(nullptr);
    rootHandler.reset();
    windowHandler.reset();
    locker.reset();
    toolbar.reset();
    menu.reset();
    waitCursor.reset();
}

void Syrinth::SetupForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("Syrinth"));
    resize(1000, 500);
    setWindowIcon(QIcon(QStringLiteral(":/images/Syrinth_96.png")));

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    auto* layout = new QVBoxLayout(central);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(2);
    layout->setContentsMargins(6, 3, 6, 3);
    panel = new WavePanel(central);
    panel->setObjectName(QStringLiteral("wavePanel"));
    layout->addWidget(panel);
    setCentralWidget(central);

    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("menuBar"));
    bar->setGeometry(0, 0, 1000, 24);
    setMenuBar(bar);

    auto* tools = new QToolBar(this);
    tools->setObjectName(QStringLiteral("mainToolBar"));
    addToolBar(Qt::TopToolBarArea, tools);

    setWindowTitle(QStringLiteral("Syrinth"));
    QMetaObject::connectSlotsByName(this);
}

namespace {

// A load action that counts itself among the window's pending loads until
// it goes.
UserActionLoadFile* CountedLoad(const QString& filePath, const std::shared_ptr<std::atomic<int>>& pending)
{
    UserActionLoadFile* action = ShellActions::LoadFile(filePath);
    pending->fetch_add(1);
    action->pending = pending;
    return action;
}

}  // namespace

void Syrinth::BeginClose()
{
    panel->BeginClose();
}

void Syrinth::QueueLoadSdfFile(const QString& filePath)
{
    queue->Add(CountedLoad(filePath, loadsPending));
}

bool Syrinth::LoadPending() const
{
    return loadsPending->load() > 0;
}

void Syrinth::LoadSdfFile(QString filePath, bool* done, bool* success)
{
    UserActionLoadFile* action = CountedLoad(filePath, loadsPending);
    if (done) {
        *done = false;
        if (success)
            *success = false;
        // Written on the GUI thread, where the requester reads them.
        action->loaded = [done, success](bool opened) {
            auto report = [done, success, opened] {
                if (success)
                    *success = opened;
                *done = true;
            };
            // Posted, not waited for: the requester is busy waiting on done.
            if (ZarGuiRequest::OnGuiThread())
                report();
            else
                QMetaObject::invokeMethod(QCoreApplication::instance(), report, Qt::QueuedConnection);
        };
    }
    queue->Add(action);
}

void Syrinth::Refresh(bool blocking, bool refresh)
{
    panel->WaitIdle();
    if (blocking)
        panel->CloseFile(refresh);
    else
        queue->Add(ShellActions::CloseFileForHost());
}

QString Syrinth::DataBase() const
{
    return panel->DataBase();
}

void Syrinth::SetRemoteFileIntf(RemoteFileIntf* remoteFiles, const UnitConnectionStatus* unit)
{
    panel->SetRemoteFileIntf(remoteFiles, unit);
}

void Syrinth::SetMenuBarVisible(bool visible)
{
    menuBar()->setVisible(visible);
}

void Syrinth::SetExportFormats(int mask)
{
    ExportDialogOf(this)->SetFormats(mask);
}

QString Syrinth::ImportSourceOf(const QString& database) const
{
    // The window's importer is always its own kind.
    return importer ? static_cast<const SyrinthImporter*>(importer.get())->SourceOf(database) : QString();
}

ScriptCmdHandler* Syrinth::ScriptContext() const
{
    return scriptContext.get();
}

void Syrinth::SetAboutHandler(std::function<void()> showAbout)
{
    menu->SetAboutHandler(std::move(showAbout));
}

void Syrinth::OtherViewerSettingsChanged(void* source)
{
    if (source == panel || source == this)
        return;
    // The viewers of a host may each keep their own copy of the one
    // settings store: this copy still holds the old defaults.
    const DefaultWaveSettings before = settings->WaveDefaults();
    settings->Read();
    if (settings->WaveDefaults() != before)
        panel->ApplyDefaultWaveSettings(before);
    panel->OtherPanelSettingsChanged(source);
}

void Syrinth::UiSetLock(UiFeatures feature, bool value)
{
    locker->SetLock(feature, value);
}

void Syrinth::ExportWaves()
{
    ShowExportDialog(this, panel);
}

void Syrinth::EditSettings()
{
    panel->ShowGuiSettingsDialog();
}

void Syrinth::ExportSettings()
{
    SettingsExportImportWidgets questions(settings);
    SettingsExportImport bundle(settings, panel->WavesConfiguration(), &questions);
    connect(&bundle, &SettingsExportImport::UserActionEvent, queue.get(), &UserActionQueue::Add);
    bundle.Export();
}

qint32 Syrinth::ImportSettings()
{
    const DefaultWaveSettings before = settings->WaveDefaults();
    SettingsExportImportWidgets questions(settings);
    SettingsExportImport bundle(settings, panel->WavesConfiguration(), &questions);
    connect(&bundle, &SettingsExportImport::UserActionEvent, queue.get(), &UserActionQueue::Add);
    const qint32 result = bundle.Import();
    // The bundle may have brought other shortcut sets, or another active one.
    panel->ReloadKeyMap();
    if (result != 0)
        return result;

    const bool defaultsChanged = settings->WaveDefaults() != before;
    qint32 reopened = 0;
    if (bundle.WaveCfgImported())
        reopened = panel->ReloadWavesCfg();
    if (defaultsChanged)
        panel->ApplyDefaultWaveSettings(before);
    if (bundle.WaveCfgImported() || defaultsChanged)
        panel->Refresh(WavePanel::RefreshDefaultsChanged);
    return reopened;
}

void Syrinth::CloseWindow()
{
    close();
}

void Syrinth::ShowStatusIn(std::function<QStatusBar*()> statusBar)
{
    struct LoadLine
    {
        QString shown;   // the line of the load, while it shows
        QString before;  // the line it took the place of
    };
    auto load = std::make_shared<LoadLine>();
    const auto showLine = [load, statusBar](const QString& text) {
        QStatusBar* bar = statusBar ? statusBar() : nullptr;
        if (!bar)
            return;
        if (!text.isEmpty()) {
            if (load->shown.isEmpty()) {
                load->before = bar->currentMessage();
            } else if (bar->currentMessage() != load->shown) {
                // A line of the host's came meanwhile (the notice of a
                // layout set aside): a late step of the read does not
                // cover it.
                return;
            }
            bar->showMessage(text);
            load->shown = text;
            return;
        }
        if (!load->shown.isEmpty() && bar->currentMessage() == load->shown) {
            if (load->before.isEmpty())
                bar->clearMessage();
            else
                bar->showMessage(load->before);
        }
        *load = LoadLine();
    };
    connect(this, &Syrinth::StatusText, this, showLine);
    endStatusLine = [showLine, load] {
        if (!load->shown.isEmpty())
            showLine(QString());
    };
}
