// The widgets, menus, tool bar and actions of the main window, built the
// way a designer form builds them (object names, texts and icons included).
// The window connects the actions to its slots itself: the pages hold
// children whose names would also match a slot named by convention.
#pragma once

class CoreInsertion;
class DesignDebugging;
class QAction;
class QGridLayout;
class QMainWindow;
class QMenu;
class QMenuBar;
class QSplitter;
class QStackedWidget;
class QStatusBar;
class QTabWidget;
class QWidget;
class TclConsoleWidget;
class ToolBarWithoutContextMenu;
class WelcomePane;
class ZarLogWidget;

class MainWindowForm
{
public:
    // Builds everything on the window; the pages are made for the edition
    // currently set.
    void setupUi(QMainWindow* window);

    QAction* action_New_Project = nullptr;
    QAction* action_Open_Project = nullptr;
    QAction* action_Save_Project = nullptr;
    QAction* action_Save_Project_As = nullptr;
    QAction* action_Open_Recent_Project = nullptr;
    QAction* action_Close_Project = nullptr;
    QAction* action_Project_Archive_Manager = nullptr;
    QAction* action_Close = nullptr;
    QAction* action_Connect_Probe = nullptr;
    QAction* action_Install_Helmdeck_Shortcut = nullptr;
    QAction* action_Options = nullptr;
    QAction* action_Ibert_Mode = nullptr;
    QAction* action_Check_for_updates = nullptr;
    QAction* action_Knowledge_Base = nullptr;
    QAction* action_About = nullptr;
    QAction* action_Whats_this = nullptr;
    QAction* action_Settings = nullptr;
    QAction* action_LogicalUnitMemConfig = nullptr;
    QAction* action_Browse_Remote_Files = nullptr;
    QAction* action_Emergency = nullptr;
    QAction* action_Core_Insertion = nullptr;
    QAction* action_Design_Debugging = nullptr;

    QWidget* centralWidget = nullptr;
    QGridLayout* gridLayout = nullptr;
    QSplitter* splitter = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    WelcomePane* Welcome_page = nullptr;
    CoreInsertion* CoreInsertion_page = nullptr;
    DesignDebugging* DesignDebugging_page = nullptr;
    QTabWidget* tabWidget = nullptr;
    ZarLogWidget* zarLogWindow_Widget = nullptr;
    TclConsoleWidget* tclConsole_Widget = nullptr;

    QMenuBar* menuBar = nullptr;
    QMenu* menuFile = nullptr;
    QMenu* menuTools = nullptr;
    QMenu* menuHelp = nullptr;
    ToolBarWithoutContextMenu* mainToolBar = nullptr;
    QStatusBar* statusBar = nullptr;
};
