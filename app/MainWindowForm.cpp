#include "MainWindowForm.h"

#include "AppImages.h"
#include "ToolBarWithoutContextMenu.h"
#include "WelcomePane.h"

#include "common/ZarLogWidget.h"
#include "coreinsertion/CoreInsertion.h"
#include "debugging/DesignDebugging.h"
#include "scripting/TclConsoleWidget.h"

#include <QAction>
#include <QGridLayout>
#include <QKeySequence>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>

namespace {

QAction* NewAction(QMainWindow* window, const char* name, const QString& text, const QString& icon = QString(),
                   const QString& toolTip = QString())
{
    auto* action = new QAction(window);
    action->setObjectName(QLatin1String(name));
    action->setText(text);
    if (!icon.isEmpty())
        action->setIcon(QIcon(icon));
    if (!toolTip.isEmpty())
        action->setToolTip(toolTip);
    return action;
}

}  // namespace

void MainWindowForm::setupUi(QMainWindow* window)
{
    InitAppImages();
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("MainWindow"));
    window->resize(1200, 800);
    window->setStyleSheet(QString());
    window->setDocumentMode(false);
    window->setDockNestingEnabled(true);
    window->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks |
                           QMainWindow::AllowTabbedDocks | QMainWindow::ForceTabbedDocks);

    action_New_Project = NewAction(window, "action_New_Project", QStringLiteral("&New Project"),
                                   QStringLiteral(":/images/Menu_Toolbar/NewProject.png"));
    action_Open_Project = NewAction(window, "action_Open_Project", QStringLiteral("&Open Project"),
                                    QStringLiteral(":/images/Menu_Toolbar/OpenProject.png"));
    action_Save_Project = NewAction(window, "action_Save_Project", QStringLiteral("&Save Project"),
                                    QStringLiteral(":/images/Menu_Toolbar/SaveProject.png"));
    // Qt's standard key for saving (Ctrl+S).
    action_Save_Project->setShortcut(QKeySequence::Save);
    action_Save_Project_As = NewAction(window, "action_Save_Project_As", QStringLiteral("Save Project As..."),
                                       QStringLiteral(":/images/Menu_Toolbar/SaveAs.png"));
    action_Open_Recent_Project =
        NewAction(window, "action_Open_Recent_Project", QStringLiteral("Open Recent Project"));
    action_Close_Project = NewAction(window, "action_Close_Project", QStringLiteral("&Close Project"));
    action_Project_Archive_Manager = NewAction(window, "action_Project_Archive_Manager",
                                               QStringLiteral("Project Archive Manager"),
                                               QStringLiteral(":/images/ram.png"));
    action_Close = NewAction(window, "action_Close", QStringLiteral("&Close"));
    action_Connect_Probe =
        NewAction(window, "action_Connect_Probe", QStringLiteral("Connect Device"),
                  QStringLiteral(":/images/Menu_Toolbar/ConnectProbe.png"), QStringLiteral("Connect Probe"));
    action_Install_Helmdeck_Shortcut =
        NewAction(window, "action_Install_Helmdeck_Shortcut", QStringLiteral("Install Kernwell Shortcut"));
    action_Options = NewAction(window, "action_Options", QStringLiteral("Options..."));
    action_Ibert_Mode = NewAction(window, "action_Ibert_Mode", QStringLiteral("Ibert Mode"));
    action_Check_for_updates = NewAction(window, "action_Check_for_updates", QStringLiteral("Check for Updates"));
    action_Knowledge_Base = NewAction(window, "action_Knowledge_Base", QStringLiteral("&Knowledge Base"),
                                      QStringLiteral(":/images/help.png"));
    action_About =
        NewAction(window, "action_About", QStringLiteral("&About"), QStringLiteral(":/images/Welcome/Support.png"));
    action_Whats_this = NewAction(window, "action_Whats_this", QStringLiteral("What's this?"));
    action_Settings =
        NewAction(window, "action_Settings", QStringLiteral("Administration"),
                  QStringLiteral(":/images/Menu_Toolbar/Settings.png"), QStringLiteral("Drune Administration"));
    action_LogicalUnitMemConfig = NewAction(
        window, "action_LogicalUnitMemConfig", QStringLiteral("Logical Unit Memory Configuration"),
        QStringLiteral(":/images/ram.png"), QStringLiteral("Logical Unit Memory Configuration"));
    action_Browse_Remote_Files =
        NewAction(window, "action_Browse_Remote_Files", QStringLiteral("Browse Remote Files"),
                  QStringLiteral(":/images/Menu_Toolbar/DownloadFile.png"), QStringLiteral("Browse Remote Files"));
    action_Emergency = NewAction(window, "action_Emergency", QStringLiteral("Emergency"),
                                 QStringLiteral(":/images/Menu_Toolbar/Emergency.png"));
    action_Core_Insertion = NewAction(window, "action_Core_Insertion", QStringLiteral("Core Insertion"),
                                      QStringLiteral(":/images/Menu_Toolbar/Kernwell.png"));
    action_Design_Debugging = NewAction(window, "action_Design_Debugging", QStringLiteral("Design Debugging"),
                                        QStringLiteral(":/images/Menu_Toolbar/Analyzer.png"));

    centralWidget = new QWidget(window);
    centralWidget->setObjectName(QStringLiteral("centralWidget"));
    gridLayout = new QGridLayout(centralWidget);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);

    splitter = new QSplitter(centralWidget);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setOrientation(Qt::Vertical);
    splitter->setChildrenCollapsible(true);

    stackedWidget = new QStackedWidget(splitter);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    // The pages are made without a parent and handed to the stacked widget,
    // which owns them from then on.
    Welcome_page = new WelcomePane();
    Welcome_page->setObjectName(QStringLiteral("Welcome_page"));
    stackedWidget->addWidget(Welcome_page);
    CoreInsertion_page = new CoreInsertion();
    CoreInsertion_page->setObjectName(QStringLiteral("CoreInsertion_page"));
    stackedWidget->addWidget(CoreInsertion_page);
    DesignDebugging_page = new DesignDebugging();
    DesignDebugging_page->setObjectName(QStringLiteral("DesignDebugging_page"));
    stackedWidget->addWidget(DesignDebugging_page);
    splitter->addWidget(stackedWidget);

    tabWidget = new QTabWidget(splitter);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    tabWidget->setTabPosition(QTabWidget::West);
    // Both tabs stay readable however low the pane is made: the pane keeps
    // the height of its tab bar instead of scrolling it.
    tabWidget->tabBar()->setUsesScrollButtons(false);
    tabWidget->tabBar()->setElideMode(Qt::ElideNone);
    zarLogWindow_Widget = new ZarLogWidget(tabWidget);
    zarLogWindow_Widget->setObjectName(QStringLiteral("zarLogWindow_Widget"));
    zarLogWindow_Widget->setReadOnly(true);
    tabWidget->addTab(zarLogWindow_Widget, QStringLiteral("Logging"));
    tclConsole_Widget = new TclConsoleWidget(tabWidget);
    tclConsole_Widget->setObjectName(QStringLiteral("tclConsole_Widget"));
    tabWidget->addTab(tclConsole_Widget, QStringLiteral("Console"));
    splitter->addWidget(tabWidget);

    gridLayout->addWidget(splitter, 0, 0, 1, 1);
    window->setCentralWidget(centralWidget);

    menuBar = new QMenuBar(window);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    menuFile = new QMenu(menuBar);
    menuFile->setObjectName(QStringLiteral("menuFile"));
    menuFile->setTitle(QStringLiteral("&File"));
    menuTools = new QMenu(menuBar);
    menuTools->setObjectName(QStringLiteral("menuTools"));
    menuTools->setTitle(QStringLiteral("&Tools"));
    menuHelp = new QMenu(menuBar);
    menuHelp->setObjectName(QStringLiteral("menuHelp"));
    menuHelp->setTitle(QStringLiteral("&Help"));
    window->setMenuBar(menuBar);

    mainToolBar = new ToolBarWithoutContextMenu(window);
    mainToolBar->setObjectName(QStringLiteral("mainToolBar"));
    mainToolBar->setIconSize(QSize(24, 24));
    mainToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    window->addToolBar(Qt::TopToolBarArea, mainToolBar);

    statusBar = new QStatusBar(window);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    window->setStatusBar(statusBar);

    menuBar->addAction(menuFile->menuAction());
    menuBar->addAction(menuTools->menuAction());
    menuBar->addAction(menuHelp->menuAction());

    menuFile->addAction(action_New_Project);
    menuFile->addSeparator();
    menuFile->addAction(action_Open_Project);
    menuFile->addAction(action_Open_Recent_Project);
    menuFile->addAction(action_Save_Project);
    menuFile->addAction(action_Save_Project_As);
    menuFile->addSeparator();
    menuFile->addAction(action_Close_Project);
    menuFile->addSeparator();
    menuFile->addAction(action_Project_Archive_Manager);
    menuFile->addSeparator();
    menuFile->addAction(action_Close);

    menuTools->addAction(action_Connect_Probe);
    menuTools->addSeparator();
    menuTools->addAction(action_Install_Helmdeck_Shortcut);
    menuTools->addAction(action_Options);
    menuTools->addAction(action_Ibert_Mode);

    menuHelp->addAction(action_Check_for_updates);
    menuHelp->addSeparator();
    menuHelp->addAction(action_Knowledge_Base);
    menuHelp->addAction(action_About);
    menuHelp->addAction(action_Whats_this);
    menuHelp->addSeparator();

    mainToolBar->addAction(action_New_Project);
    mainToolBar->addAction(action_Open_Project);
    mainToolBar->addAction(action_Save_Project);
    mainToolBar->addAction(action_Save_Project_As);
    mainToolBar->addSeparator();
    mainToolBar->addAction(action_Connect_Probe);
    mainToolBar->addAction(action_Settings);
    mainToolBar->addSeparator();
    mainToolBar->addAction(action_LogicalUnitMemConfig);
    mainToolBar->addSeparator();
    mainToolBar->addAction(action_Browse_Remote_Files);
    mainToolBar->addSeparator();
    mainToolBar->addAction(action_Core_Insertion);
    mainToolBar->addAction(action_Design_Debugging);
    mainToolBar->addSeparator();
    mainToolBar->addAction(action_Emergency);

    window->setWindowTitle(QStringLiteral("Zarnith Drune Client"));
    stackedWidget->setCurrentIndex(0);
    tabWidget->setCurrentIndex(0);
}
