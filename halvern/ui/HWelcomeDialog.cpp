#include "HWelcomeDialog.h"

#include "HalvernResources.h"

#include "halvern/HProjectActions.h"
#include "halvern/HRecentProjects.h"


#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char* WelcomeStyle = R"(
#WelcomeDialog { background: #1e1e1e; }
#titleLabel { color: #f0f0f0; font-size: 18px; font-weight: 500; }
#subtitleLabel, #sectionLabel { color: #9a9a9a; font-size: 13px; }
QToolButton { background: #2a2a2a; border: 0.5px solid #3a3a3a; border-radius: 8px; color: #f0f0f0; font-size: 13px; }
QToolButton:hover { background: #333333; border-color: #4a4a4a; }
QToolButton:pressed { background: #232323; }
#RecentProjects_listWidget { background: #2a2a2a; border: 0.5px solid #3a3a3a; border-radius: 8px; color: #f0f0f0; padding: 4px; }
#RecentProjects_listWidget::item { padding: 0px; border-radius: 4px; }
#RecentProjects_listWidget::item:hover { background: #333333; }
#RecentProjects_listWidget::item:selected { background: #3a3a3a; }
#recentProjectRow { background: transparent; }
#recentProjectName { color: #f0f0f0; font-size: 12px; background: transparent; }
#recentProjectType { color: #9a9a9a; font-size: 12px; background: transparent; }
#browseButton { background: transparent; border: 0.5px solid #3a3a3a; border-radius: 8px; color: #f0f0f0; padding: 8px; font-size: 13px; }
#browseButton:hover { background: #2a2a2a; }
)";

QLabel* MakeLabel(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

}  // namespace

HWelcomeDialog::HWelcomeDialog(QWidget* parent) : QDialog(parent)
{
    InitHalvernResources();
    setObjectName(QStringLiteral("WelcomeDialog"));
    setWindowTitle(QStringLiteral("Welcome to %1").arg(QStringLiteral("Halvern")));
    setModal(true);
    setMinimumHeight(600);
    setMinimumWidth(800);
    BuildWelcomeLayout();
    setStyleSheet(QLatin1String(WelcomeStyle));
    connect(druneButton, &QToolButton::clicked, this, &HWelcomeDialog::OnDruneModeClicked);
    connect(probeButton, &QToolButton::clicked, this, &HWelcomeDialog::OnProbeModeClicked);
    connect(recentList, &QListWidget::itemDoubleClicked, this, &HWelcomeDialog::OnRecentProjectDoubleClicked);
    connect(browseButton, &QPushButton::clicked, this, &HWelcomeDialog::OnBrowseClicked);
    connect(openButton, &QPushButton::clicked, this, &HWelcomeDialog::OnOpenProjectClicked);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    FillRecentProjectsList();
}

void HWelcomeDialog::BuildWelcomeLayout()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(4);
    layout->addWidget(MakeLabel(QStringLiteral("Welcome to %1").arg(QStringLiteral("Halvern")),
                                QStringLiteral("titleLabel"), this));
    layout->addWidget(MakeLabel(QStringLiteral("Select an operating mode or open a recent project."),
                                QStringLiteral("subtitleLabel"), this));
    layout->addSpacing(20);
    layout->addWidget(MakeLabel(QStringLiteral("Operating mode"), QStringLiteral("sectionLabel"), this));
    layout->addSpacing(8);
    auto* modes = new QHBoxLayout;
    modes->setSpacing(12);
    druneButton = MakeModeButton(QStringLiteral("Drune"), QStringLiteral(":/resources/images/icons/drune.svg"),
                                 QStringLiteral("druneMode_button"));
    probeButton = MakeModeButton(QStringLiteral("Probe"), QStringLiteral(":/resources/images/icons/probe.svg"),
                                 QStringLiteral("probeMode_button"));
    modes->addWidget(druneButton);
    modes->addWidget(probeButton);
    layout->addLayout(modes);
    layout->addSpacing(20);
    layout->addWidget(MakeLabel(QStringLiteral("Recent projects"), QStringLiteral("sectionLabel"), this));
    layout->addSpacing(8);
    recentList = new QListWidget(this);
    recentList->setObjectName(QStringLiteral("RecentProjects_listWidget"));
    recentList->setFrameShape(QFrame::NoFrame);
    recentList->setUniformItemSizes(true);
    layout->addWidget(recentList);
    layout->addSpacing(12);
    browseButton = new QPushButton(QStringLiteral("Browse for project"), this);
    browseButton->setObjectName(QStringLiteral("browseButton"));
    browseButton->hide();
    layout->addWidget(browseButton);
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    closeButton = new QPushButton(QStringLiteral("Close application"), this);
    closeButton->setObjectName(QStringLiteral("closeApplication"));
    openButton = new QPushButton(QStringLiteral("Open project"), this);
    openButton->setObjectName(QStringLiteral("openProject"));
    bottom->addWidget(closeButton);
    bottom->addStretch();
    bottom->addWidget(openButton);
    layout->addLayout(bottom);
}

QToolButton* HWelcomeDialog::MakeModeButton(const QString& text, const QString& icon, const QString& name)
{
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(text);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(64, 64));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setFixedHeight(90);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void HWelcomeDialog::FillRecentProjectsList()
{
    int shown = 0;
    for (const RecentProject& entry : LoadRecentProjects()) {
        if (shown == MaxRecentProjects)
            break;
        ++shown;
        if (entry.path.isEmpty() || !QFileInfo(entry.path).isFile())
            continue;
        auto* item = new QListWidgetItem(recentList);
        item->setData(PathRole, entry.path);
        item->setData(ModeRole, entry.mode);
        item->setToolTip(entry.path);
        item->setSizeHint(QSize(0, 24));
        recentList->setItemWidget(item, MakeRecentProjectRow(entry.path, ModeName(entry.mode)));
    }
}

QWidget* HWelcomeDialog::MakeRecentProjectRow(const QString& path, const QString& modeName)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("recentProjectRow"));
    row->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 2, 10, 2);
    layout->setSpacing(8);
    layout->addWidget(MakeLabel(path, QStringLiteral("recentProjectName"), row), 1);
    QLabel* type = MakeLabel(modeName, QStringLiteral("recentProjectType"), row);
    type->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(type);
    return row;
}

QString HWelcomeDialog::SelectedProject(HalvernCfg::Mode* modeOut) const
{
    if (modeOut)
        *modeOut = recentMode;
    return projectPath;
}

void HWelcomeDialog::ChooseMode(HalvernCfg::Mode chosen)
{
    mode = chosen;
    projectPath.clear();
    Q_EMIT ModeSelected(mode);
    accept();
}

void HWelcomeDialog::OnDruneModeClicked()
{
    ChooseMode(HalvernCfg::Drune);
}

void HWelcomeDialog::OnProbeModeClicked()
{
    ChooseMode(HalvernCfg::Probe);
}

void HWelcomeDialog::OnRecentProjectDoubleClicked(QListWidgetItem* item)
{
    if (!item)
        return;
    const QString path = item->data(PathRole).toString();
    const auto itemMode = HalvernCfg::Mode(item->data(ModeRole).toInt());
    if (!QFileInfo(path).isFile()) {
        // The file went away since the list was filled: show the list again
        // without it (the stored list keeps it until newer ones push it out).
        recentList->clear();
        FillRecentProjectsList();
        return;
    }
    projectPath = path;
    recentMode = itemMode;
    AddRecentProject(path, itemMode);
    Q_EMIT ProjectOpenRequested(path);
    accept();
}

void HWelcomeDialog::OnOpenProjectClicked()
{
    if (QListWidgetItem* item = recentList->currentItem())
        OnRecentProjectDoubleClicked(item);
}

void HWelcomeDialog::OnBrowseClicked()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open Project"), QString(),
                                                      QStringLiteral("%1 Project (*.hvn)").arg(QStringLiteral("Halvern")));
    if (path.isEmpty())
        return;
    projectPath = path;
    Q_EMIT ProjectOpenRequested(path);
    accept();
}

void HWelcomeDialog::closeEvent(QCloseEvent* event)
{
    closed = true;
    QDialog::closeEvent(event);
    accept();
}

// ---------------------------------------------------------------------------

HRecentProjectsMenu::HRecentProjectsMenu(HalvernCfg* project, QWidget* parent)
    : QMenu(parent), project(project), emitter(new HActionEmit(this))
{
    connect(emitter, &HActionEmit::Action, this, &HRecentProjectsMenu::Action);
    const QList<RecentProject> projects = LoadRecentProjects();
    clear();
    for (int i = 0; i < projects.size() && i < MaxRecentProjects; ++i) {
        const QString modeName = ModeName(projects[i].mode);
        QAction* entry = addAction(QStringLiteral("&%1 %2 (%3)").arg(i + 1).arg(projects[i].path, modeName));
        entry->setData(QStringList{projects[i].path, modeName});
        connect(entry, &QAction::triggered, this, &HRecentProjectsMenu::OpenRecentFile);
    }
}

void HRecentProjectsMenu::OpenRecentFile()
{
    auto* entry = qobject_cast<QAction*>(sender());
    if (!entry)
        return;
    const QStringList data = entry->data().toStringList();
    if (data.size() < 2)
        return;
    QString modeName = data[1];
    modeName.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    project->SetFileName(data[0]);
    project->SetMode(ModeFromName(modeName));
    // The log moves to the project's HTML file once the handler read it.
    auto* action = new HAHalvernProject;
    action->load = true;
    action->fileName = data[0];
    action->mode = project->GetMode();
    action->SetRunInGuiThread(true);
    emitter->EmitAction(action, false);
}
