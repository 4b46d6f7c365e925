#include "HSignalsTreeViewFilter.h"

#include "HalvernPanelImages.h"

#include "HSignalsTreeView.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QToolButton>

namespace {
const QColor optionOff(QStringLiteral("#666666"));
const QColor optionOn(255, 83, 31);
}  // namespace

HSignalsTreeViewFilter::HSignalsTreeViewFilter(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HSignalsTreeViewFilter"));
    setWindowTitle(QStringLiteral("Form"));
    resize(477, 93);
    auto* form = new QFormLayout(this);
    form->setObjectName(QStringLiteral("formLayout"));
    form->setContentsMargins(0, 0, 0, 0);

    auto* columnLabel = new QLabel(tr("Filter on column"), this);
    columnLabel->setObjectName(QStringLiteral("filterOnColumn_label"));
    filterOnColumn = new QComboBox(this);
    filterOnColumn->setObjectName(QStringLiteral("filterOnColumn_comboBox"));
    form->addRow(columnLabel, filterOnColumn);

    auto* textLabel = new QLabel(tr("Filter"), this);
    textLabel->setObjectName(QStringLiteral("filterOnColumn_label1"));
    filterText = new QLineEdit(this);
    filterText->setObjectName(QStringLiteral("filterOnColumn_lineEdit"));
    filterText->setClearButtonEnabled(true);
    form->addRow(textLabel, filterText);

    viewTypeLabel = new QLabel(tr("View type"), this);
    viewTypeLabel->setObjectName(QStringLiteral("viewType_label"));
    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    viewType = new QComboBox(this);
    viewType->setObjectName(QStringLiteral("viewType_comboBox"));
    viewType->addItems({tr("Tree view"), tr("List view")});
    expandAll = new QPushButton(tr("Expand All"), this);
    expandAll->setObjectName(QStringLiteral("expandAll_pushButton"));
    collapseAll = new QPushButton(tr("Collapes All"), this);
    collapseAll->setObjectName(QStringLiteral("collapseAll_pushButton"));
    row->addWidget(viewType, 1);
    row->addItem(new QSpacerItem(40, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addWidget(expandAll);
    row->addWidget(collapseAll);
    form->addRow(viewTypeLabel, row);

    QMetaObject::connectSlotsByName(this);
}

HSignalsTreeViewFilter::~HSignalsTreeViewFilter() = default;

QIcon HSignalsTreeViewFilter::TextIcon(const QString& text, const QSize& size, const QColor& color)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = painter.font();
    font.setPixelSize(int(size.height() * 0.75));
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, text);
    painter.end();
    return QIcon(pixmap);
}

QAction* HSignalsTreeViewFilter::OptionAction(int option) const
{
    return option >= 0 && option < options.size() ? options.at(option).action : nullptr;
}

void HSignalsTreeViewFilter::SetTreeView(HSignalsTreeView* treeView)
{
    view = treeView;
    {
        const QSignalBlocker blocker(filterOnColumn);
        filterOnColumn->clear();
        filterOnColumn->addItem(tr("All columns"));
        filterOnColumn->addItems(view->Model()->HeaderLabels());
    }
    filterOnColumn->setCurrentIndex(1);
    view->SetFilterKeyColumn(0);
    BuildFilterOptions();
}

void HSignalsTreeViewFilter::BuildFilterOptions()
{
    for (const FilterOption& option : options) {
        filterText->removeAction(option.action);
        delete option.action;
    }
    options.clear();
    optionsMenu.clear();
    if (optionsAction) {
        filterText->removeAction(optionsAction);
        delete optionsAction;
    }
    optionsAction = new QAction(TextIcon(QStringLiteral("\U0001F50D"), QSize(24, 24), QColor(QStringLiteral("#FFFFFF"))),
                                QStringLiteral("Filter Options"), this);
    filterText->addAction(optionsAction, QLineEdit::LeadingPosition);
    connect(optionsAction, &QAction::triggered, this, &HSignalsTreeViewFilter::OptionTriggered);

    const QList<QPair<QString, QString>> table{{QStringLiteral("/"), QStringLiteral("Hierarchical")},
                                               {QStringLiteral("Aa"), QStringLiteral("Case Sensitive")},
                                               {QStringLiteral("*"), QStringLiteral("Wildcards")},
                                               {QStringLiteral(".*"), QStringLiteral("Regular Expressions")}};
    for (const auto& entry : table) {
        QAction* action = optionsMenu.addAction(TextIcon(entry.first, QSize(20, 20), optionOff), entry.second);
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, &HSignalsTreeViewFilter::OptionTriggered);
        options.append({entry.first, entry.second, action});
    }
    for (int i = options.size() - 1; i >= 0; --i)
        filterText->addAction(options.at(i).action, QLineEdit::TrailingPosition);
    SetOptionChecked(options.at(Hierarchical).action, true);
    ApplyOption(Hierarchical, true);
    SetOptionChecked(options.at(Wildcards).action, true);
    ApplyOption(Wildcards, true);
}

void HSignalsTreeViewFilter::SetOptionChecked(QAction* action, bool checked)
{
    for (const FilterOption& option : options) {
        if (option.action == action)
            action->setIcon(TextIcon(option.symbol, QSize(20, 20), checked ? optionOn : optionOff));
    }
    action->setChecked(checked);
}

void HSignalsTreeViewFilter::ApplyOption(int option, bool checked)
{
    if (option == Wildcards && checked)
        SetOptionChecked(options.at(RegularExpressions).action, false);
    if (option == RegularExpressions && checked)
        SetOptionChecked(options.at(Wildcards).action, false);
    if (!view)
        return;
    switch (option) {
    case Hierarchical:
        view->SetFilterHierarchical(checked);
        break;
    case CaseSensitive:
        view->SetFilterCaseSensitive(checked);
        break;
    case Wildcards:
        view->SetFilterSyntax(checked ? HSignalsTreeViewModelFilter::Wildcards : HSignalsTreeViewModelFilter::PlainText);
        break;
    case RegularExpressions:
        view->SetFilterSyntax(checked ? HSignalsTreeViewModelFilter::RegularExpression
                                      : HSignalsTreeViewModelFilter::PlainText);
        break;
    default:
        break;
    }
}

void HSignalsTreeViewFilter::OptionTriggered(bool checked)
{
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    if (action == optionsAction) {
        optionsMenu.popup(QCursor::pos());
        return;
    }
    for (int i = 0; i < options.size(); ++i) {
        if (options.at(i).action == action) {
            SetOptionChecked(action, checked);
            ApplyOption(i, checked);
            return;
        }
    }
}

void HSignalsTreeViewFilter::SetListViewOnly(bool flag)
{
    if (flag)
        viewType->setCurrentIndex(1);
    for (QWidget* part : std::initializer_list<QWidget*>{viewTypeLabel, viewType, expandAll, collapseAll})
        part->setVisible(!flag);
}

void HSignalsTreeViewFilter::on_filterOnColumn_comboBox_currentIndexChanged(int index)
{
    if (view)
        view->SetFilterKeyColumn(index - 1);
}

void HSignalsTreeViewFilter::on_filterOnColumn_lineEdit_textChanged(const QString& text)
{
    if (view)
        view->SetFilterText(text);
}

void HSignalsTreeViewFilter::on_viewType_comboBox_currentIndexChanged(int index)
{
    if (view)
        view->SetListView(index == 1);
}

void HSignalsTreeViewFilter::on_expandAll_pushButton_clicked()
{
    if (view)
        view->expandAll();
}

void HSignalsTreeViewFilter::on_collapseAll_pushButton_clicked()
{
    if (view)
        view->collapseAll();
}

// ---- Section ----

Section::Section(QWidget* parent) : QWidget(parent)
{
    mainLayout = new QGridLayout(this);
    toggleButton = new QToolButton(this);
    headerLine = new QFrame(this);
    animation = new QParallelAnimationGroup(this);
    contentArea = new QScrollArea(this);

    toggleButton->setStyleSheet(QStringLiteral("QToolButton {border: none;}"));
    toggleButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggleButton->setArrowType(Qt::RightArrow);
    toggleButton->setText(title);
    toggleButton->setCheckable(true);
    toggleButton->setChecked(false);

    headerLine->setFrameShape(QFrame::HLine);
    headerLine->setFrameShadow(QFrame::Sunken);
    headerLine->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);

    contentArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    contentArea->setMinimumHeight(0);
    contentArea->setMaximumHeight(0);

    animation->addAnimation(new QPropertyAnimation(this, "minimumHeight"));
    animation->addAnimation(new QPropertyAnimation(this, "maximumHeight"));
    animation->addAnimation(new QPropertyAnimation(contentArea, "maximumHeight"));

    mainLayout->setVerticalSpacing(0);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->addWidget(toggleButton, 0, 0, 1, 1, Qt::AlignLeft);
    mainLayout->addWidget(headerLine, 0, 1, 1, 1);
    mainLayout->addWidget(contentArea, 1, 0, 1, 3);
    connect(toggleButton, &QToolButton::toggled, this, &Section::toggle);
}

void Section::toggle(bool open)
{
    toggleButton->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    animation->setDirection(open ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    animation->start();
}

void Section::SetContentLayout(QLayout* layout)
{
    delete contentArea->layout();
    contentArea->setLayout(layout);
    collapsedHeight = sizeHint().height() - contentArea->maximumHeight();
    const int contentHeight = layout->sizeHint().height();
    for (int i = 0; i < animation->animationCount() - 1; ++i) {
        auto* section = static_cast<QPropertyAnimation*>(animation->animationAt(i));
        section->setDuration(duration);
        section->setStartValue(collapsedHeight);
        section->setEndValue(collapsedHeight + contentHeight);
    }
    auto* content = static_cast<QPropertyAnimation*>(animation->animationAt(animation->animationCount() - 1));
    content->setDuration(duration);
    content->setStartValue(0);
    content->setEndValue(contentHeight);
}

void Section::UpdateHeights()
{
    if (!contentArea->layout())
        return;
    const int contentHeight = contentArea->layout()->sizeHint().height();
    if (IsExpanded()) {
        setMinimumHeight(collapsedHeight + contentHeight);
        setMaximumHeight(collapsedHeight + contentHeight);
        contentArea->setMaximumHeight(contentHeight);
    }
    for (int i = 0; i < animation->animationCount() - 1; ++i) {
        auto* section = static_cast<QPropertyAnimation*>(animation->animationAt(i));
        section->setEndValue(collapsedHeight + contentHeight);
    }
    static_cast<QPropertyAnimation*>(animation->animationAt(animation->animationCount() - 1))->setEndValue(contentHeight);
}

void Section::SetTitle(const QString& text)
{
    title = text;
    toggleButton->setText(text);
}

void Section::SetHeaderLineVisible(bool visible)
{
    headerLine->setVisible(visible);
}

bool Section::IsExpanded() const
{
    return toggleButton->arrowType() == Qt::DownArrow;
}

void Section::Expand()
{
    if (!IsExpanded())
        toggleButton->toggle();
}

void Section::Collapse()
{
    if (IsExpanded())
        toggleButton->toggle();
}

void Section::SetExpanded(bool expanded)
{
    if (expanded != IsExpanded())
        toggleButton->toggle();
}

// ---- FilterSection ----

FilterSection::FilterSection(QWidget* parent) : Section(parent)
{
    HalvernPanelImages::Init();
    funnel = new QPushButton(this);
    funnel->setIcon(QIcon(QStringLiteral(":/resources/images/icons/funnel.svg")));
    funnel->setToolTip(QStringLiteral("Filter Signals"));
    mainLayout->addWidget(funnel, 0, 2, 1, 1, Qt::AlignRight);
    connect(funnel, &QPushButton::clicked, this, QOverload<bool>::of(&FilterSection::funnelClicked));
}

void FilterSection::funnelClicked(bool)
{
    funnelClicked();
}

void FilterSection::funnelClicked()
{
    if (IsExpanded())
        Collapse();
    else
        Expand();
}
