#include "Banner.h"

#include "AppImages.h"
#include "WebPage.h"

#include "common/AppEdition.h"
#include "common/MakerLinks.h"
#include "common/ZarLabels.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPixmap>
#include <QStackedLayout>

namespace {

// The colour the banner pictures fade into, so the strip reads as one piece
// at any window width.
const QColor BannerBackground(20, 38, 61);

ClickableLabel* Picture(QWidget* parent, const QString& resource)
{
    auto* label = new ClickableLabel(parent);
    label->setObjectName(QStringLiteral("banner"));
    label->SetSunkenWhenPressed(false);
    label->setPixmap(QPixmap(resource));
    return label;
}

}  // namespace

Banner::Banner(QWidget* parent) : QWidget(parent)
{
    InitAppImages();
    setObjectName(QStringLiteral("banner"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("Banner { background-color: %1; }").arg(BannerBackground.name()));

    auto* stack = new QStackedLayout(this);
    stack->setStackingMode(QStackedLayout::StackAll);

    auto* rightLayer = new QWidget(this);
    rightLayer->setObjectName(QStringLiteral("banner"));
    auto* rightBox = new QHBoxLayout(rightLayer);
    rightBox->setContentsMargins(0, 0, 0, 0);
    rightBox->setSpacing(0);
    rightPicture = Picture(rightLayer, QStringLiteral(":/images/banner/BannerRightMid.png"));
    rightBox->addStretch(1);
    rightBox->addWidget(rightPicture);

    auto* leftLayer = new QWidget(this);
    leftLayer->setObjectName(QStringLiteral("banner"));
    auto* leftBox = new QHBoxLayout(leftLayer);
    leftBox->setContentsMargins(0, 0, 0, 0);
    leftBox->setSpacing(0);
    leftPicture = Picture(leftLayer, AppEdition::Current() == AppEdition::DruneClient
                                         ? QStringLiteral(":/images/banner/ZarnithDrune-Client-TopLeftBanner.png")
                                         : QStringLiteral(":/images/banner/Kernwell-TopLeftBanner.png"));
    leftBox->addWidget(leftPicture);
    leftBox->addStretch(1);

    stack->addWidget(rightLayer);
    stack->addWidget(leftLayer);
    stack->setCurrentWidget(leftLayer);
    setFixedHeight(qMax(rightPicture->sizeHint().height(), leftPicture->sizeHint().height()));

    connect(rightPicture, &ClickableLabel::Clicked, this, &Banner::OpenWebSite);
    connect(leftPicture, &ClickableLabel::Clicked, this, &Banner::OpenWebSite);
}

Banner::~Banner() = default;

QString Banner::WebSite()
{
    return QString::fromLatin1(MakerLinks::HomePage);
}

void Banner::OpenWebSite()
{
    OpenWebPage(WebSite());
}

void Banner::mouseReleaseEvent(QMouseEvent* event)
{
    // The layers cover each other: a click that no picture took (the strip
    // between the pictures, or a picture under the top layer) arrives here.
    // A picture's own click also travels up after it was handled; it must not
    // open the site a second time.
    if (event->button() == Qt::LeftButton && rect().contains(event->pos())) {
        QWidget* hit = childAt(event->pos());
        if (hit != leftPicture && hit != rightPicture)
            OpenWebSite();
    }
    QWidget::mouseReleaseEvent(event);
}
