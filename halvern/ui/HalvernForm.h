// The main window's form, built in code with the object names of its
// designer form: other widgets and the window state find its parts by
// these names, so they are part of the interface.
#pragma once

#include <QtGlobal>

class AllSignalsTreeView;
class FilterSection;
class HDruneSelectionWidget;
class HRunCaptureWidget;
class QAction;
class QFrame;
class QHBoxLayout;
class QMainWindow;
class QMenu;
class QMenuBar;
class QSplitter;
class QTabWidget;
class QVBoxLayout;
class QWidget;
class SelectedSignalsTreeView;
class TriggerSignalsTreeView;
class ZarLogWidget;

struct HalvernForm
{
    // Tab indexes of signals_tabWidget.
    enum Tab : int { SystemConfigurationTab = 0, SignalSelectionTab = 1, RunCaptureTab = 2 };

    QWidget* centralwidget = nullptr;
    QVBoxLayout* verticalLayout_8 = nullptr;
    QSplitter* main_splitter = nullptr;
    QTabWidget* signals_tabWidget = nullptr;
    ZarLogWidget* logging_widget = nullptr;

    QWidget* systemConfiguration_tab = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    HDruneSelectionWidget* druneSelection_widget = nullptr;

    QWidget* signalSelection_tab = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QSplitter* signals_splitter = nullptr;
    QFrame* allSignals_frame = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QVBoxLayout* allSignals_verticalLayout = nullptr;
    FilterSection* allSignalsSection_widget = nullptr;
    AllSignalsTreeView* allSignals_treeView = nullptr;
    QFrame* selectedSignals_frame = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    QVBoxLayout* selectedSignals_verticalLayout = nullptr;
    FilterSection* selectedSignalsSection_widget = nullptr;
    SelectedSignalsTreeView* selectedSignals_treeView = nullptr;
    QFrame* triggerSignals_frame = nullptr;
    QVBoxLayout* verticalLayout_5 = nullptr;
    QVBoxLayout* triggerSignals_verticalLayout = nullptr;
    FilterSection* triggerSignalsSection_widget = nullptr;
    QHBoxLayout* triggerSignals_horizontalLayout = nullptr;
    QVBoxLayout* triggerSignalsButtons_verticalLayout = nullptr;
    QFrame* triggerSignalsButtons_frame = nullptr;
    QVBoxLayout* verticalLayout_7 = nullptr;
    TriggerSignalsTreeView* triggerSignals_treeView = nullptr;

    QWidget* runCapture_tab = nullptr;
    QVBoxLayout* verticalLayout_6 = nullptr;
    HRunCaptureWidget* runCapture_widget = nullptr;

    QMenuBar* menubar = nullptr;
    QMenu* menu_File = nullptr;
    QMenu* menu_Tools = nullptr;
    QMenu* menu_Help = nullptr;
    QAction* action_Load_Project = nullptr;
    QAction* action_Recent_Projects = nullptr;
    QAction* action_Save_Project = nullptr;
    QAction* action_Save_Project_As = nullptr;
    QAction* action_Close_Project = nullptr;
    QAction* action_Welcome_Dialog = nullptr;
    QAction* action_Exit = nullptr;
    QAction* action_Options = nullptr;
    QAction* action_Select_User = nullptr;
    QAction* action_Save_Log_Files = nullptr;
    QAction* action_About = nullptr;
    QAction* action_Move_Widget = nullptr;
    QAction* action_Restore_Widget = nullptr;
    QAction* action_Start_Remote_Client = nullptr;

    // Builds the form on the window, ending on the Signal Selection tab;
    // slots are connected by name afterwards.
    void Build(QMainWindow* window);

private:
    void BuildSignalSelectionTab();
    void BuildMenus(QMainWindow* window);
};
