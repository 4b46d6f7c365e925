#include "HalvernForm.h"

#include "HDruneSelectionWidget.h"
#include "HRunCaptureWidget.h"
#include "HSignalsTreeView.h"
#include "HSignalsTreeViewFilter.h"
#include "SelectedSignalsTreeView.h"
#include "TriggerSignalsTreeView.h"

#include "common/ZarLogWidget.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

template <typename T>
T* Named(T* object, const char* name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

QFrame* MakePanelFrame(QWidget* parent, const char* name)
{
    auto* frame = Named(new QFrame(parent), name);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 {\n\tborder: 1px solid;\n\tborder-color: rgba(255, 83, 31, "
                                        "40%);\n\tborder-radius: 2px;\n}")
                             .arg(QLatin1String(name)));
    return frame;
}

template <typename T>
T* MakeTree(QWidget* parent, const char* name)
{
    auto* tree = Named(new T(parent), name);
    tree->setAnimated(true);
    return tree;
}

QAction* MakeAction(QMainWindow* window, const char* name, const QString& text)
{
    auto* action = Named(new QAction(text, window), name);
    return action;
}

}  // namespace

void HalvernForm::Build(QMainWindow* window)
{
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("Halvern"));
    window->resize(898, 366);

    centralwidget = Named(new QWidget(window), "centralwidget");
    verticalLayout_8 = Named(new QVBoxLayout(centralwidget), "verticalLayout_8");
    main_splitter = Named(new QSplitter(Qt::Vertical, centralwidget), "main_splitter");
    signals_tabWidget = Named(new QTabWidget(main_splitter), "signals_tabWidget");
    main_splitter->addWidget(signals_tabWidget);
    logging_widget = Named(new ZarLogWidget(main_splitter), "logging_widget");
    main_splitter->addWidget(logging_widget);
    verticalLayout_8->addWidget(main_splitter);

    systemConfiguration_tab = Named(new QWidget, "systemConfiguration_tab");
    verticalLayout_2 = Named(new QVBoxLayout(systemConfiguration_tab), "verticalLayout_2");
    druneSelection_widget = Named(new HDruneSelectionWidget(systemConfiguration_tab), "druneSelection_widget");
    verticalLayout_2->addWidget(druneSelection_widget);
    signals_tabWidget->addTab(systemConfiguration_tab, QStringLiteral("System Configuration"));

    BuildSignalSelectionTab();

    runCapture_tab = Named(new QWidget, "runCapture_tab");
    verticalLayout_6 = Named(new QVBoxLayout(runCapture_tab), "verticalLayout_6");
    runCapture_widget = Named(new HRunCaptureWidget(runCapture_tab), "runCapture_widget");
    verticalLayout_6->addWidget(runCapture_widget);
    signals_tabWidget->addTab(runCapture_tab, QStringLiteral("Run Capture"));

    window->setCentralWidget(centralwidget);
    BuildMenus(window);
    signals_tabWidget->setCurrentIndex(SignalSelectionTab);
}

void HalvernForm::BuildSignalSelectionTab()
{
    signalSelection_tab = Named(new QWidget, "signalSelection_tab");
    verticalLayout_3 = Named(new QVBoxLayout(signalSelection_tab), "verticalLayout_3");
    signals_splitter = Named(new QSplitter(Qt::Horizontal, signalSelection_tab), "signals_splitter");

    allSignals_frame = MakePanelFrame(signals_splitter, "allSignals_frame");
    verticalLayout = Named(new QVBoxLayout(allSignals_frame), "verticalLayout");
    allSignals_verticalLayout = Named(new QVBoxLayout, "allSignals_verticalLayout");
    allSignalsSection_widget = Named(new FilterSection(allSignals_frame), "allSignalsSection_widget");
    allSignals_treeView = MakeTree<AllSignalsTreeView>(allSignals_frame, "allSignals_treeView");
    allSignals_verticalLayout->addWidget(allSignalsSection_widget);
    allSignals_verticalLayout->addWidget(allSignals_treeView, 1);
    verticalLayout->addLayout(allSignals_verticalLayout);
    signals_splitter->addWidget(allSignals_frame);

    selectedSignals_frame = MakePanelFrame(signals_splitter, "selectedSignals_frame");
    verticalLayout_4 = Named(new QVBoxLayout(selectedSignals_frame), "verticalLayout_4");
    selectedSignals_verticalLayout = Named(new QVBoxLayout, "selectedSignals_verticalLayout");
    selectedSignalsSection_widget = Named(new FilterSection(selectedSignals_frame), "selectedSignalsSection_widget");
    selectedSignals_treeView = MakeTree<SelectedSignalsTreeView>(selectedSignals_frame, "selectedSignals_treeView");
    selectedSignals_verticalLayout->addWidget(selectedSignalsSection_widget);
    selectedSignals_verticalLayout->addWidget(selectedSignals_treeView, 1);
    verticalLayout_4->addLayout(selectedSignals_verticalLayout);
    signals_splitter->addWidget(selectedSignals_frame);

    triggerSignals_frame = MakePanelFrame(signals_splitter, "triggerSignals_frame");
    verticalLayout_5 = Named(new QVBoxLayout(triggerSignals_frame), "verticalLayout_5");
    triggerSignals_verticalLayout = Named(new QVBoxLayout, "triggerSignals_verticalLayout");
    triggerSignalsSection_widget = Named(new FilterSection(triggerSignals_frame), "triggerSignalsSection_widget");
    triggerSignals_verticalLayout->addWidget(triggerSignalsSection_widget);
    triggerSignals_horizontalLayout = Named(new QHBoxLayout, "triggerSignals_horizontalLayout");
    triggerSignalsButtons_verticalLayout = Named(new QVBoxLayout, "triggerSignalsButtons_verticalLayout");
    triggerSignalsButtons_frame = MakePanelFrame(triggerSignals_frame, "triggerSignalsButtons_frame");
    verticalLayout_7 = Named(new QVBoxLayout(triggerSignalsButtons_frame), "verticalLayout_7");
    verticalLayout_7->setContentsMargins(3, 3, 3, 3);
    triggerSignalsButtons_verticalLayout->addWidget(triggerSignalsButtons_frame, 0, Qt::AlignTop);
    triggerSignalsButtons_verticalLayout->addItem(
        new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    triggerSignals_horizontalLayout->addLayout(triggerSignalsButtons_verticalLayout);
    triggerSignals_treeView = MakeTree<TriggerSignalsTreeView>(triggerSignals_frame, "triggerSignals_treeView");
    triggerSignals_horizontalLayout->addWidget(triggerSignals_treeView);
    triggerSignals_verticalLayout->addLayout(triggerSignals_horizontalLayout, 1);
    verticalLayout_5->addLayout(triggerSignals_verticalLayout);
    signals_splitter->addWidget(triggerSignals_frame);

    verticalLayout_3->addWidget(signals_splitter);
    signals_tabWidget->addTab(signalSelection_tab, QStringLiteral("Signal Selection"));
}

void HalvernForm::BuildMenus(QMainWindow* window)
{
    action_Load_Project = MakeAction(window, "action_Load_Project", QStringLiteral("&Load Project"));
    action_Recent_Projects = MakeAction(window, "action_Recent_Projects", QStringLiteral("Recent &Projects"));
    action_Save_Project = MakeAction(window, "action_Save_Project", QStringLiteral("&Save Project"));
    action_Save_Project_As = MakeAction(window, "action_Save_Project_As", QStringLiteral("Save Project &As..."));
    action_Close_Project = MakeAction(window, "action_Close_Project", QStringLiteral("&Close Project"));
    action_Welcome_Dialog = MakeAction(window, "action_Welcome_Dialog", QStringLiteral("Welcome Dialog"));
    action_Exit = MakeAction(window, "action_Exit", QStringLiteral("&Exit"));
    action_Options = MakeAction(window, "action_Options", QStringLiteral("&Options"));
    action_Select_User = MakeAction(window, "action_Select_User", QStringLiteral("&Select User"));
    action_Save_Log_Files = MakeAction(window, "action_Save_Log_Files", QStringLiteral("Save &Log Files"));
    action_About = MakeAction(window, "action_About", QStringLiteral("&About"));
    action_Move_Widget = MakeAction(window, "action_Move_Widget", QStringLiteral("Move Widget"));
    action_Restore_Widget = MakeAction(window, "action_Restore_Widget", QStringLiteral("Restore Widget"));
    action_Start_Remote_Client =
        MakeAction(window, "action_Start_Remote_Client", QStringLiteral("Start Remote Client"));

    menubar = Named(new QMenuBar(window), "menubar");
    menubar->setGeometry(0, 0, 898, 24);
    menu_File = Named(new QMenu(QStringLiteral("&File"), menubar), "menu_File");
    menu_Tools = Named(new QMenu(QStringLiteral("&Tools"), menubar), "menu_Tools");
    menu_Help = Named(new QMenu(QStringLiteral("&Help"), menubar), "menu_Help");
    window->setMenuBar(menubar);
    menubar->addAction(menu_File->menuAction());
    menubar->addAction(menu_Tools->menuAction());
    menubar->addAction(menu_Help->menuAction());

    menu_File->addAction(action_Load_Project);
    menu_File->addAction(action_Recent_Projects);
    menu_File->addAction(action_Save_Project);
    menu_File->addAction(action_Save_Project_As);
    menu_File->addAction(action_Close_Project);
    menu_File->addSeparator();
    menu_File->addAction(action_Welcome_Dialog);
    menu_File->addSeparator();
    menu_File->addAction(action_Exit);
    menu_File->addSeparator();
    menu_Tools->addAction(action_Options);
    menu_Tools->addSeparator();
    menu_Tools->addAction(action_Select_User);
    menu_Tools->addAction(action_Save_Log_Files);
    menu_Help->addAction(action_About);
}
