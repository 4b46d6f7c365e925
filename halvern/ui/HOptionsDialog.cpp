#include "HOptionsDialog.h"

#include "halvern/HalvernSettings.h"

#include "common/ZarToggleSwitch.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

constexpr int AllSignalsList = 0;
constexpr int SelectedSignalsList = 1;

QString Tr(const char* text)
{
    return QCoreApplication::translate("HOptionsDialog", text);
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* text)
{
    auto* label = new QLabel(Tr(text), parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QLabel* MakeListTitle(QWidget* parent, const char* name, const char* text)
{
    QLabel* label = MakeLabel(parent, name, text);
    QFont font = label->font();
    font.setItalic(true);
    font.setBold(false);
    label->setFont(font);
    return label;
}

QComboBox* MakeCombo(QWidget* parent, const char* name, const char* first, const char* second)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->addItem(Tr(first));
    combo->addItem(Tr(second));
    return combo;
}

// Every widget of the form in the given role, row by row.
QList<QWidget*> FormWidgets(QFormLayout* form, QList<QFormLayout::ItemRole> roles)
{
    QList<QWidget*> widgets;
    for (int row = 0; row < form->rowCount(); ++row) {
        for (QFormLayout::ItemRole role : roles) {
            QLayoutItem* item = form->itemAt(row, role);
            if (!item)
                continue;
            if (item->widget()) {
                widgets << item->widget();
            } else if (QLayout* layout = item->layout()) {
                for (int i = 0; i < layout->count(); ++i)
                    if (layout->itemAt(i)->widget())
                        widgets << layout->itemAt(i)->widget();
            }
        }
    }
    return widgets;
}

}  // namespace

HOptionsDialog::HOptionsDialog(QWidget* parent) : QDialog(parent)
{
    BuildForm();
    connect(absolutePath, &ZarToggleSwitch::stateChanged, this, &HOptionsDialog::AbsolutePathsStateChanged);
}

void HOptionsDialog::BuildForm()
{
    setObjectName(QStringLiteral("HOptionsDialog"));
    setWindowTitle(Tr("Options"));
    resize(450, 379);
    setMinimumSize(300, 0);
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout_2"));

    auto* general = new QGroupBox(Tr("General"), this);
    general->setObjectName(QStringLiteral("general_groupBox"));
    generalForm = new QFormLayout(general);
    generalForm->setObjectName(QStringLiteral("general_formLayout"));
    generalForm->setHorizontalSpacing(36);
    auto* switchRow = new QHBoxLayout;
    switchRow->setObjectName(QStringLiteral("absolutePath_horizontalLayout"));
    absolutePath = new ZarToggleSwitch(general);
    absolutePath->setObjectName(QStringLiteral("absolutePath_widget"));
    absolutePath->setMinimumSize(48, 0);
    switchRow->addWidget(absolutePath);
    switchRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    generalForm->addRow(MakeLabel(general, "absolutePath_label", "Absolute paths"), switchRow);
    verticalLayout->addWidget(general);

    auto* layoutBox = new QGroupBox(Tr("Signals Layout"), this);
    layoutBox->setObjectName(QStringLiteral("signalsLayout_groupBox"));
    signalForm = new QFormLayout(layoutBox);
    signalForm->setObjectName(QStringLiteral("signal_formLayout"));
    signalForm->setHorizontalSpacing(36);
    allViewType = MakeCombo(layoutBox, "allSignalsDefaultViewType_comboBox", "Tree View", "List View");
    allExpandState = MakeCombo(layoutBox, "allSignalsDefaultExpandState_comboBox", "Collapse All", "Expand All");
    selectedViewType = MakeCombo(layoutBox, "selectedSignalsDefaultViewType_comboBox", "Tree View", "List View");
    selectedExpandState =
        MakeCombo(layoutBox, "selectedSignalsDefaultExpandState_comboBox", "Collapse All", "Expand All");
    signalForm->addRow(MakeListTitle(layoutBox, "allSignals_label", "All Signals"));
    signalForm->addRow(MakeLabel(layoutBox, "allSignalsDefaultViewType_label", "Default view type"), allViewType);
    signalForm->addRow(MakeLabel(layoutBox, "allSignalsDefaultExpandState_label", "Default tree expand state"),
                       allExpandState);
    signalForm->addRow(MakeListTitle(layoutBox, "selectedSignals_label", "Selected Signals"));
    signalForm->addRow(MakeLabel(layoutBox, "selectedSignalsDefaultViewType_label", "Default view type"),
                       selectedViewType);
    signalForm->addRow(MakeLabel(layoutBox, "selectedSignalsDefaultExpandState_label", "Default tree expand state"),
                       selectedExpandState);
    verticalLayout->addWidget(layoutBox);

    verticalLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* close = new QPushButton(Tr("Close"), this);
    close->setObjectName(QStringLiteral("close_pushButton"));
    buttons->addWidget(close);
    verticalLayout->addLayout(buttons);
    QMetaObject::connectSlotsByName(this);
}

void HOptionsDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    LoadSettings();
    AlignForms();
}

void HOptionsDialog::LoadSettings()
{
    absolutePath->setChecked(ReadAbsolutePaths());
    const QList<QPair<QComboBox*, int>> combos{{allViewType, ReadSignalViewType(AllSignalsList)},
                                               {allExpandState, ReadTreeExpandState(AllSignalsList)},
                                               {selectedViewType, ReadSignalViewType(SelectedSignalsList)},
                                               {selectedExpandState, ReadTreeExpandState(SelectedSignalsList)}};
    for (const auto& combo : combos)
        if (combo.second >= 0 && combo.second < combo.first->count())
            combo.first->setCurrentIndex(combo.second);
}

void HOptionsDialog::AlignForms()
{
    const QList<QFormLayout*> forms{generalForm, signalForm};
    int labelWidth = 0;
    int rowHeight = 0;
    for (QFormLayout* form : forms) {
        for (QWidget* w : FormWidgets(form, {QFormLayout::LabelRole}))
            labelWidth = qMax(labelWidth, w->sizeHint().width());
        for (QWidget* w : FormWidgets(form, {QFormLayout::LabelRole, QFormLayout::FieldRole}))
            rowHeight = qMax(rowHeight, w->sizeHint().height());
    }
    for (QFormLayout* form : forms) {
        for (QWidget* w : FormWidgets(form, {QFormLayout::LabelRole}))
            w->setMinimumWidth(labelWidth);
        for (QWidget* w : FormWidgets(form, {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole}))
            w->setMinimumHeight(rowHeight);
    }
}

void HOptionsDialog::on_close_pushButton_clicked()
{
    close();
}

void HOptionsDialog::AbsolutePathsStateChanged(bool checked)
{
    WriteAbsolutePaths(checked);
}

void HOptionsDialog::on_allSignalsDefaultViewType_comboBox_currentIndexChanged(int index)
{
    WriteSignalViewType(AllSignalsList, index);
}

void HOptionsDialog::on_allSignalsDefaultExpandState_comboBox_currentIndexChanged(int index)
{
    WriteTreeExpandState(AllSignalsList, index);
}

void HOptionsDialog::on_selectedSignalsDefaultViewType_comboBox_currentIndexChanged(int index)
{
    WriteSignalViewType(SelectedSignalsList, index);
}

void HOptionsDialog::on_selectedSignalsDefaultExpandState_comboBox_currentIndexChanged(int index)
{
    WriteTreeExpandState(SelectedSignalsList, index);
}
