#include "AllSignalsDialog.h"

#include "AllSignalsTree.h"
#include "viewer/model/SyrinthPersistentSettings.h"
#include "viewer/model/UserAction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QVBoxLayout>

AllSignalsDialog::AllSignalsDialog(SyrinthPersistentSettings* settings, QWidget* parent)
    : QDialog(parent), settings(settings)
{
    setObjectName(QStringLiteral("AllSignalsDialog"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("All Signals"));
    resize(450, 600);

    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto* form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    auto* filterLabel = new QLabel(tr("Filter"), this);
    filterLabel->setObjectName(QStringLiteral("filter_label"));
    filterEdit = new QLineEdit(this);
    filterEdit->setObjectName(QStringLiteral("filter_lineEdit"));
    form->addRow(filterLabel, filterEdit);
    auto* viewTypeLabel = new QLabel(tr("View type"), this);
    viewTypeLabel->setObjectName(QStringLiteral("viewType_label"));
    viewTypeBox = new QComboBox(this);
    viewTypeBox->setObjectName(QStringLiteral("viewType_comboBox"));
    viewTypeBox->addItems({tr("Tree View"), tr("List View")});
    form->addRow(viewTypeLabel, viewTypeBox);
    shortNamesLabel = new QLabel(tr("Short names"), this);
    shortNamesLabel->setObjectName(QStringLiteral("shortNames_label"));
    shortNamesBox = new QCheckBox(this);
    shortNamesBox->setObjectName(QStringLiteral("shortNames_checkBox"));
    form->addRow(shortNamesLabel, shortNamesBox);
    layout->addLayout(form);

    tree = new AllSignalsTree(this);
    tree->setObjectName(QStringLiteral("treeView"));
    layout->addWidget(tree, 1);
    auto* info = new QLabel(tr("Select signals and drag them to the main window."), this);
    info->setObjectName(QStringLiteral("info_label"));
    layout->addWidget(info);
    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("close_pushButton"));
    close->setDefault(true);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(tree, &AllSignalsTree::UserActionEvent, this, &AllSignalsDialog::UserActionEvent);

    // The stored options, applied without storing them again.
    const int viewType = settings ? settings->AllSignalsViewType() : 0;
    const QString filter = settings ? settings->AllSignalsNameFilter() : QString();
    const bool shortNames = settings && settings->AllSignalsShortNames();
    {
        const QSignalBlocker blockType(viewTypeBox);
        const QSignalBlocker blockFilter(filterEdit);
        const QSignalBlocker blockShort(shortNamesBox);
        viewTypeBox->setCurrentIndex(viewType == 1 ? 1 : 0);
        filterEdit->setText(filter);
        shortNamesBox->setChecked(shortNames);
    }
    tree->SetViewType(viewTypeBox->currentIndex());
    tree->SetFilter(filter);
    tree->SetShortNames(shortNames);
    EnableShortNames(viewTypeBox->currentIndex());
    QMetaObject::connectSlotsByName(this);
}

void AllSignalsDialog::Reload(SdfIntf* sdf)
{
    tree->Reload(sdf);
}

void AllSignalsDialog::EnableShortNames(int viewType)
{
    shortNamesLabel->setEnabled(viewType == 1);
    shortNamesBox->setEnabled(viewType == 1);
}

void AllSignalsDialog::on_filter_lineEdit_textChanged(const QString& text)
{
    tree->SetFilter(text);
    if (settings)
        settings->SetAllSignalsNameFilter(text);
}

void AllSignalsDialog::on_shortNames_checkBox_stateChanged(int state)
{
    tree->SetShortNames(state == Qt::Checked);
    if (settings)
        settings->SetAllSignalsShortNames(state != Qt::Unchecked);
}

void AllSignalsDialog::on_viewType_comboBox_currentIndexChanged(int index)
{
    tree->SetViewType(index);
    EnableShortNames(index);
    if (settings)
        settings->SetAllSignalsViewType(index);
}

void AllSignalsDialog::on_close_pushButton_clicked()
{
    close();
}

void AllSignalsDialog::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    Q_EMIT Hidden();
}
