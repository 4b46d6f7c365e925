#include "WelcomePane.h"

#include "AppImages.h"
#include "Banner.h"

#include "common/AppEdition.h"
#include "common/ZarLabels.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPixmap>
#include <QSpacerItem>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

namespace {

// The pane is a dark start page under the banner; the entry links keep their
// light blue.
const QColor PaneBackground(27, 47, 73);
const QColor PaneText(214, 222, 232);

QString LinkText(const QString& title)
{
    return QStringLiteral(
               "<html><head/><body><p><span style=\" font-size:13pt; font-weight:600; "
               "text-decoration: underline; color:#87cdde;\">%1</span></p></body></html>")
        .arg(title.toHtmlEscaped());
}

QString DescriptionText(const QString& description)
{
    return QStringLiteral("<html><head/><body><p>%1</p></body></html>").arg(description.toHtmlEscaped());
}

}  // namespace

WelcomePane::WelcomePane(QWidget* parent) : QWidget(parent)
{
    InitAppImages();
    setObjectName(QStringLiteral("WelcomePane"));
    resize(762, 436);
    // Colours by style sheet: the application's style sheet would override
    // a palette, while the pane's own sheet takes precedence over it.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("WelcomePane { background-color: %1; } QLabel { color: %2; }")
                      .arg(PaneBackground.name(), PaneText.name()));

    auto* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_7"));
    outer->setContentsMargins(0, 0, 0, 0);

    auto* bannerBox = new QVBoxLayout;
    bannerBox->setObjectName(QStringLiteral("verticalLayout_6"));
    banner = new Banner(this);
    banner->setObjectName(QStringLiteral("banner_widget"));
    bannerBox->addWidget(banner);
    outer->addLayout(bannerBox);

    outer->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto* entries = new QHBoxLayout;
    entries->setObjectName(QStringLiteral("horizontalLayout_4"));
    entries->setContentsMargins(0, 20, 0, 0);
    entries->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    entries->addLayout(grid);
    entries->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    outer->addLayout(entries);

    outer->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));
    // The entries sit above the middle of the pane.
    outer->setStretch(1, 1);
    outer->setStretch(3, 2);

    QHBoxLayout* createNew =
        AddEntry(0, 0, QStringLiteral(":/images/Welcome/NewProject.png"), QStringLiteral("Create New Project"),
                 QStringLiteral("createNewProject"), QStringLiteral("A wizard will help you create a new project."),
                 true, &WelcomePane::NewProjectFile);
    AddEntry(0, 1, QStringLiteral(":/images/Welcome/Documentation.png"), QStringLiteral("Getting Started"),
             QStringLiteral("gettingStarted"), QStringLiteral("Detailed information about Zarnith."), false,
             &WelcomePane::GettingsStarted);
    QHBoxLayout* openProject =
        AddEntry(1, 0, QStringLiteral(":/images/Welcome/Openproject.png"), QStringLiteral("Open Project"),
                 QStringLiteral("openProject"), QStringLiteral("Open an existing project."), false,
                 &WelcomePane::OpenProjectFile);
    AddEntry(1, 1, QStringLiteral(":/images/Welcome/Support.png"), QStringLiteral("Knowledge Base"),
             QStringLiteral("knowledgeBase"), QStringLiteral("Online knowledge base."), true,
             &WelcomePane::KnowledgeBase);
    QHBoxLayout* openRecent =
        AddEntry(2, 0, QStringLiteral(":/images/Welcome/OpenRecentProject.png"), QStringLiteral("Open Recent Project"),
                 QStringLiteral("openRecent"), QStringLiteral("Open an recently used project."), false,
                 &WelcomePane::OpenRecentProjectFile);

    if (AppEdition::Current() == AppEdition::DruneClient) {
        // The client edition creates no projects: take the entry out and
        // close the gap it leaves in the first column.
        grid->removeItem(createNew);
        DeleteLayout(createNew);
        grid->removeItem(openProject);
        grid->removeItem(openRecent);
        grid->addLayout(openProject, 0, 0);
        grid->addLayout(openRecent, 1, 0);
    }
}

WelcomePane::~WelcomePane() = default;

QSize WelcomePane::sizeHint() const
{
    return QSize(750, 375);
}

template <typename Signal>
QHBoxLayout* WelcomePane::AddEntry(int row, int column, const QString& picture, const QString& title,
                                   const QString& name, const QString& description, bool wideLink, Signal signal)
{
    auto* box = new QHBoxLayout;
    box->setObjectName(name + QStringLiteral("_layout"));
    box->setContentsMargins(25, 25, 25, 25);

    auto* icon = new ClickableLabel(this);
    icon->setObjectName(name + QStringLiteral("_icon"));
    icon->setFixedSize(64, 64);
    icon->setScaledContents(true);
    icon->setPixmap(QPixmap(picture));
    icon->setCursor(Qt::PointingHandCursor);
    box->addWidget(icon);

    auto* text = new QVBoxLayout;
    text->setContentsMargins(20, 0, 0, 0);
    auto* link = new ClickableLabel(this);
    link->setObjectName(name + QStringLiteral("_label"));
    link->setTextFormat(Qt::RichText);
    link->setText(LinkText(title));
    link->setCursor(Qt::PointingHandCursor);
    if (wideLink)
        link->setMinimumWidth(200);
    if (name == QLatin1String("createNewProject"))
        link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    text->addWidget(link);
    auto* about = new QLabel(this);
    about->setObjectName(name + QStringLiteral("_description"));
    about->setTextFormat(Qt::RichText);
    about->setText(DescriptionText(description));
    about->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
    about->setWordWrap(true);
    about->setMargin(5);
    descriptions << about;
    ReserveRoom(about);
    text->addWidget(about);
    text->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    box->addLayout(text);

    grid->addLayout(box, row, column);
    connect(icon, &ClickableLabel::Clicked, this, signal);
    connect(link, &ClickableLabel::Clicked, this, signal);
    return box;
}

void WelcomePane::ReserveRoom(QLabel* description)
{
    // The grid gives a wrapped label no extra height: reserve the lines the
    // description needs at its narrowest, so a second line is never cut off.
    const QString text = QTextDocumentFragment::fromHtml(description->text()).toPlainText();
    description->setMinimumWidth(
        qMin(240, description->fontMetrics().horizontalAdvance(text) + 2 * description->margin() + 4));
    description->setMinimumHeight(description->heightForWidth(description->minimumWidth()));
}

void WelcomePane::changeEvent(QEvent* event)
{
    // A style sheet or font set later (the main window sets the
    // application's style sheet after building its pages) changes the room.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        for (QLabel* description : qAsConst(descriptions))
            if (description)
                ReserveRoom(description);
    }
    QWidget::changeEvent(event);
}

void WelcomePane::DeleteLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QLayout* child = item->layout()) {
            DeleteLayout(child);  // a nested box is its own item
            continue;
        }
        delete item->widget();
        delete item;
    }
    delete layout;
}
