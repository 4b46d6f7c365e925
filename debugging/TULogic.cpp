#include "TULogic.h"

#include "TULogicShapes.h"
#include "TriggerEditorImages.h"
#include "chDdTriggerAndQualification.h"

#include "common/ZarLabels.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBEquation.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

// ---------------------------------------------------------------------------
// TULogic

TULogic::TULogic(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    andGate = new AndLogic(this);
    orGate = new OrLogic(this);
    combiner = new AndOrLogic(this);
    output = new Output(this);
    connect(andGate, &AndLogic::Enabled, this, &TULogic::AndLogicEnabled);
    connect(andGate, &AndLogic::Inverted, this, &TULogic::AndLogicInverted);
    connect(orGate, &OrLogic::Enabled, this, &TULogic::OrLogicEnabled);
    connect(orGate, &OrLogic::Inverted, this, &TULogic::OrLogicInverted);
    connect(combiner, &AndOrLogic::SelectedAndGate, this, &TULogic::AndOrLogicSelectedAndGate);
    connect(combiner, &AndOrLogic::Inverted, this, &TULogic::AndOrLogicInverted);
    connect(combiner, &AndOrLogic::Qualified, this, &TULogic::AndOrLogicQualified);
    PlaceCombiner();
    scriptContext = std::make_unique<chDbTULogic>(this);
}

TULogic::~TULogic() = default;

ScriptCmdHandler* TULogic::ScriptContext() const
{
    return scriptContext.get();
}

void TULogic::SetCfg(CfgDBEquation* settings, CfgDBCaptureUnit* unit)
{
    equation = settings;
    captureUnit = unit;
}

void TULogic::SetEquationEnabled(bool isAnd, int count)
{
    if (equation) {
        if (isAnd)
            equation->SetEnableAndInput(count != 0);
        else
            equation->SetEnableOrInput(count != 0);
    }
    Refresh();
}

void TULogic::Refresh()
{
    if (!equation)
        return;
    // Each setter reports its flag, which its slot writes back unchanged;
    // the enabled slots also set the combiner's inputs and the output.
    const CfgDBOutputEquation flags = equation->Output();
    andGate->SetEnabled(flags.EnableAndInput);
    andGate->SetInverted(flags.InvertAndInput);
    orGate->SetEnabled(flags.EnableOrInput);
    orGate->SetInverted(flags.InvertOrInput);
    combiner->SetSelectedAndGate(flags.CombineWithAnd);
    combiner->SetInverted(flags.InvertCombined);
    combiner->SetQualified(flags.MaskWithQualification);
    combiner->SetQualificationAllowed(captureUnit && captureUnit->StorageQualification());
    update();
}

QPoint TULogic::LeftEdge(const QPoint& global) const
{
    return QPoint(0, mapFromGlobal(global).y());
}

void TULogic::SetAndInput1Anchor(const QPoint& global)
{
    andGate->SetInput1Anchor(LeftEdge(global));
    PlaceCombiner();
    update();
}

void TULogic::SetAndInput2Anchor(const QPoint& global)
{
    andGate->SetInput2Anchor(LeftEdge(global));
    PlaceCombiner();
    update();
}

void TULogic::SetOrInput1Anchor(const QPoint& global)
{
    orGate->SetInput1Anchor(LeftEdge(global));
    PlaceCombiner();
    update();
}

void TULogic::SetOrInput2Anchor(const QPoint& global)
{
    orGate->SetInput2Anchor(LeftEdge(global));
    PlaceCombiner();
    update();
}

void TULogic::SetOutputText(const QString& text)
{
    output->SetText(text);
    update();
}

void TULogic::SetShowQualification(bool on)
{
    combiner->SetShowQualification(on);
    combiner->Build();
    updateGeometry();
    update();
}

QString TULogic::CaptureUnitName() const
{
    return captureUnit ? captureUnit->DisplayName() : QString();
}

void TULogic::PlaceCombiner()
{
    // The right edge as a coordinate (QRect::right is one less).
    const QRect andBounds = andGate->BoundingRect();
    const QRect orBounds = orGate->BoundingRect();
    const int x = qMax(andBounds.x() + andBounds.width(), orBounds.x() + orBounds.width()) + 30;
    combiner->SetPosition(QPoint(x, andGate->OutputPoint().y()));
    output->SetPosition(combiner->OutputPoint());
}

bool TULogic::AndInverted() const
{
    return andGate->IsInverted();
}

bool TULogic::OrInverted() const
{
    return orGate->IsInverted();
}

bool TULogic::CombineWithAnd() const
{
    return combiner->IsSelectedAndGate();
}

bool TULogic::InvertCombined() const
{
    return combiner->IsInverted();
}

bool TULogic::MaskWithQualification() const
{
    return combiner->IsQualified();
}

void TULogic::SetAndInverted(bool on)
{
    andGate->SetInverted(on);
    update();
}

void TULogic::SetOrInverted(bool on)
{
    orGate->SetInverted(on);
    update();
}

void TULogic::SetCombineWithAnd(bool on)
{
    combiner->SetSelectedAndGate(on);
    update();
}

void TULogic::SetInvertCombined(bool on)
{
    combiner->SetInverted(on);
    update();
}

void TULogic::SetMaskWithQualification(bool on)
{
    combiner->SetQualified(on);
    update();
}

QSize TULogic::sizeHint() const
{
    return QSize(combiner->OutputPoint().x() + Output::Width, 300);
}

void TULogic::UpdateOutputActivity()
{
    output->SetActive(andGate->IsEnabled() || orGate->IsEnabled());
}

void TULogic::AndLogicEnabled(bool enabled)
{
    if (equation)
        equation->SetEnableAndInput(enabled);
    combiner->SetInput1Enabled(enabled);
    UpdateOutputActivity();
    update();
}

void TULogic::OrLogicEnabled(bool enabled)
{
    if (equation)
        equation->SetEnableOrInput(enabled);
    combiner->SetInput2Enabled(enabled);
    UpdateOutputActivity();
    update();
}

void TULogic::AndLogicInverted(bool inverted)
{
    if (equation)
        equation->SetInvertAndInput(inverted);
}

void TULogic::OrLogicInverted(bool inverted)
{
    if (equation)
        equation->SetInvertOrInput(inverted);
}

void TULogic::AndOrLogicSelectedAndGate(bool selected)
{
    if (equation)
        equation->SetCombineWithAnd(selected);
}

void TULogic::AndOrLogicInverted(bool inverted)
{
    if (equation)
        equation->SetInvertCombined(inverted);
}

void TULogic::AndOrLogicQualified(bool qualified)
{
    if (equation)
        equation->SetMaskWithQualification(qualified);
}

void TULogic::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->pos();
    andGate->MousePress(point);
    orGate->MousePress(point);
    combiner->MousePress(point);
    update();
}

void TULogic::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->pos();
    andGate->MouseMove(point);
    orGate->MouseMove(point);
    combiner->MouseMove(point);
    update();
}

void TULogic::DrawConnections(QPainter& painter)
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(andGate->IsEnabled() ? TULogicColours::Blue : TULogicColours::Light, 1));
    painter.drawPath(Shape::StepWire(andGate->OutputPoint(), combiner->Input1Point()));
    painter.setPen(QPen(orGate->IsEnabled() ? TULogicColours::Blue : TULogicColours::Light, 1));
    painter.drawPath(Shape::StepWire(orGate->OutputPoint(), combiner->Input2Point()));
}

void TULogic::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    output->SetPosition(combiner->OutputPoint());
    andGate->Paint(painter);
    orGate->Paint(painter);
    combiner->Paint(painter);
    output->Paint(painter);
    DrawConnections(painter);
    setMinimumWidth(combiner->OutputPoint().x() + Output::Width);
}

// ---------------------------------------------------------------------------
// TULogicWidget

TULogicWidget::TULogicWidget(QWidget* parent)
    : FloatingWidget(parent)
{
    TriggerEditorImages::Init();
    resize(515, 409);
    setWindowTitle(QStringLiteral("Form"));
    auto* layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    showButton = new QPushButton(this);
    showButton->setObjectName(QStringLiteral("show_pushButton"));
    showButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    showButton->setMinimumSize(16, 0);
    showButton->setMaximumSize(16, QWIDGETSIZE_MAX);
    showButton->setIcon(QIcon(TriggerEditorImages::ArrowLeft));
    showButton->setIconSize(QSize(10, 10));
    showButton->setToolTip(QStringLiteral("Show Output Equation"));
    layout->addWidget(showButton);

    scrollArea = new QScrollArea(this);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setWidgetResizable(true);
    contents = new QWidget;
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    contents->setGeometry(0, 0, 497, 407);
    auto* column = new QVBoxLayout(contents);
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    auto* titleWidget = new QWidget(contents);
    titleWidget->setObjectName(QStringLiteral("title_widget"));
    titleWidget->setMaximumHeight(24);
    auto* grid = new QGridLayout(titleWidget);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setContentsMargins(3, 3, 3, 3);
    hideButton = new QPushButton(titleWidget);
    hideButton->setObjectName(QStringLiteral("hide_pushButton"));
    hideButton->setFixedSize(16, 16);
    hideButton->setIcon(QIcon(TriggerEditorImages::ArrowRight));
    hideButton->setIconSize(QSize(10, 10));
    hideButton->setToolTip(QStringLiteral("Hide Output Equation"));
    titleLabel = new DraggableLabel(titleWidget);
    titleLabel->setObjectName(QStringLiteral("title_label"));
    QFont bold = titleLabel->font();
    bold.setBold(true);
    bold.setWeight(75);
    titleLabel->setFont(bold);
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setText(QStringLiteral("Output Equation"));
    titleLabel->setToolTip(QStringLiteral("Highligh the desired path to combine the AND and OR equations"));
    grid->addWidget(hideButton, 0, 0);
    grid->addWidget(titleLabel, 0, 1);
    column->addWidget(titleWidget);
    diagram = new TULogic(contents);
    diagram->setObjectName(QStringLiteral("tuTriggerLogic_widget"));
    column->addWidget(diagram);
    scrollArea->setWidget(contents);
    layout->addWidget(scrollArea);

    QMetaObject::connectSlotsByName(this);
    SetDragItem(titleLabel);
    expandedWidth = 500;
    QTimer::singleShot(0, this, &TULogicWidget::HideTuLogic);
}

QString TULogicWidget::Title()
{
    const QString name = diagram->CaptureUnitName();
    return (name.isEmpty() ? QString() : QStringLiteral("%1 - ").arg(name)) + titleLabel->text();
}

QSize TULogicWidget::sizeHint() const
{
    return QSize(IsCollapsed() ? showButton->width() : expandedWidth, 500);
}

bool TULogicWidget::IsCollapsed() const
{
    return scrollArea->isHidden();
}

void TULogicWidget::AdjustSizes()
{
    contents->adjustSize();
    scrollArea->adjustSize();
    adjustSize();
}

void TULogicWidget::HideTuLogic()
{
    if (IsCollapsed())
        return;
    expandedWidth = width();
    scrollArea->hide();
    contents->hide();
    showButton->show();
    hideButton->hide();
    AdjustSizes();
    Q_EMIT WidthChanged();
}

void TULogicWidget::on_hide_pushButton_clicked()
{
    HideTuLogic();
}

void TULogicWidget::on_show_pushButton_clicked()
{
    scrollArea->show();
    contents->show();
    showButton->hide();
    hideButton->show();
    AdjustSizes();
    Q_EMIT WidthChanged();
}
