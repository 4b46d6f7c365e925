#include "EquationOperation.h"

#include "ValueWidget.h"

#include "common/ZarMsgBox.h"
#include "config/CfgDBEquation.h"
#include "config/CfgDBProbesDictionary.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

EquationOperation::EquationOperation(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    operatorBox = new QComboBox(this);
    // The values give way, never the operator.
    operatorBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    operatorBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    rangeLabel1 = new QLabel(this);
    value1 = new ValueWidget(this);
    rangeLabel2 = new QLabel(this);
    rangeLabel3 = new QLabel(this);
    value2 = new ValueWidget(this);
    layout->addWidget(operatorBox);
    layout->addWidget(rangeLabel1);
    layout->addWidget(value1);
    layout->addWidget(rangeLabel2);
    layout->addWidget(rangeLabel3);
    layout->addWidget(value2);
    for (QLabel* label : {rangeLabel1, rangeLabel2, rangeLabel3})
        label->setContentsMargins(3, 0, 3, 0);
    connect(operatorBox, qOverload<int>(&QComboBox::currentIndexChanged), this, &EquationOperation::OperationChanged);
    for (ValueWidget* value : {value1, value2}) {
        value->SetWidth(16);
        value->SetRadix(QStringLiteral("hex"), false);
        value->SetValue(QStringLiteral("XXXX"));
    }
    ShowRange(CfgDBEquationSignal::Equal);
    connect(value1, &ValueWidget::ValueChanged, this, &EquationOperation::Value1Changed);
    connect(value1, &ValueWidget::RadixChanged, this, &EquationOperation::Value1RadixChanged);
    connect(value2, &ValueWidget::ValueChanged, this, &EquationOperation::Value2Changed);
    connect(value2, &ValueWidget::RadixChanged, this, &EquationOperation::Value2RadixChanged);
}

ValueWidget* EquationOperation::ValueEditor(int index) const
{
    return index == 0 ? value1 : (index == 1 ? value2 : nullptr);
}

void EquationOperation::SetSignal(CfgDBEquationSignal* signal)
{
    condition = signal;
    if (!condition)
        return;
    // The allowed operations are not stored: the probe's width decides.
    const int width = condition->Probe() ? condition->Probe()->Width() : 0;
    FillOperators(width < 2 ? 3 : 255);
    // An operator the probe cannot have (a stored comparison on one bit)
    // falls back to "==".
    const int entry = qMax(codes.indexOf(condition->Operation()), 0);
    if (operatorBox->currentIndex() == entry)
        OperationChanged(entry);
    else
        operatorBox->setCurrentIndex(entry);
    const struct
    {
        ValueWidget* widget;
        QString text;
        QString radix;
    } values[] = {{value1, condition->Value1(), condition->Value1Radix()},
                  {value2, condition->Value2(), condition->Value2Radix()}};
    for (const auto& value : values) {
        value.widget->SetWidth(width);
        // Loading must not write back into the record on the way.
        const QSignalBlocker blocker(value.widget);
        value.widget->SetValue(value.text);
        value.widget->SetRadix(value.radix, false);
    }
}

void EquationOperation::FillOperators(int allowedOperations)
{
    const QSignalBlocker blocker(operatorBox);
    operatorBox->clear();
    codes.clear();
    const QStringList texts = CfgDBEquationSignal::Operations();
    QStringList shown;
    for (int code = 0; code < 8; ++code) {
        if (allowedOperations & (1 << code)) {
            codes.append(code);
            shown.append(texts.at(code));
        }
    }
    operatorBox->addItems(shown);
}

bool EquationOperation::IsRangeOperation() const
{
    const int index = operatorBox->currentIndex();
    const int code = index >= 0 && index < codes.size() ? codes.at(index) : -1;
    return code == CfgDBEquationSignal::InRange || code == CfgDBEquationSignal::OutOfRange;
}

QString EquationOperation::OperatorText() const
{
    return operatorBox->currentText();
}

int EquationOperation::SelectOperator(const QString& text)
{
    for (int i = 0; i < operatorBox->count(); ++i) {
        if (operatorBox->itemText(i) == text) {
            if (operatorBox->currentIndex() == i)
                OperationChanged(i);
            else
                operatorBox->setCurrentIndex(i);
            return 0;
        }
    }
    return -1;
}

QString EquationOperation::Value(int index) const
{
    const ValueWidget* value = ValueEditor(index);
    return value ? value->Value() : QString();
}

QString EquationOperation::Radix(int index) const
{
    const ValueWidget* value = ValueEditor(index);
    return value ? value->Radix() : QString();
}

int EquationOperation::SetValue(int index, const QString& text)
{
    ValueWidget* value = ValueEditor(index);
    if (!value)
        return 0;
    value->SetValue(ValueRadix::Pad(text, value->Radix(), value->Width()));
    value->Editor()->EditingFinished();
    value->EditingFinished();
    return 0;
}

int EquationOperation::SetRadix(int index, const QString& radix)
{
    if (ValueWidget* value = ValueEditor(index))
        value->SetRadix(radix, true);
    return 0;
}

void EquationOperation::ShowRange(int code)
{
    const bool range = code == CfgDBEquationSignal::InRange || code == CfgDBEquationSignal::OutOfRange;
    if (code == CfgDBEquationSignal::InRange) {
        rangeLabel1->setText(QStringLiteral("<html>&ge;</html>"));
        rangeLabel2->setText(QStringLiteral("&&"));
        rangeLabel3->setText(QStringLiteral("<html>&le;</html>"));
    } else if (code == CfgDBEquationSignal::OutOfRange) {
        rangeLabel1->setText(QStringLiteral("<html>&lt;</html>"));
        rangeLabel2->setText(QStringLiteral("||"));
        rangeLabel3->setText(QStringLiteral("<html>&gt;</html>"));
    }
    for (QWidget* widget : {static_cast<QWidget*>(rangeLabel1), static_cast<QWidget*>(rangeLabel2),
                            static_cast<QWidget*>(rangeLabel3), static_cast<QWidget*>(value2)})
        widget->setVisible(range);
}

void EquationOperation::OperationChanged(qint32 index)
{
    const int code = index >= 0 && index < codes.size() ? codes.at(index) : 0;
    ShowRange(code);
    if (condition)
        condition->SetOperation(code);
    if (!IsRangeOperation())
        return;
    bool revert = false;
    Q_EMIT RangeOperationSelected(revert);
    if (!revert)
        return;
    ZarMsgBox::warning(this, QStringLiteral("Range Operation Error"),
                       QStringLiteral("A range operator can not be used if the equations already contain a bus."),
                       QMessageBox::Ok);
    if (condition)
        condition->SetOperation(CfgDBEquationSignal::Equal);
    {
        const QSignalBlocker blocker(operatorBox);
        operatorBox->setCurrentIndex(codes.indexOf(CfgDBEquationSignal::Equal));
    }
    ShowRange(CfgDBEquationSignal::Equal);
}

void EquationOperation::Value1Changed(QString value)
{
    if (condition)
        condition->SetValue1(value);
}

void EquationOperation::Value1RadixChanged(QString radix)
{
    if (condition)
        condition->SetValue1Radix(radix);
}

void EquationOperation::Value2Changed(QString value)
{
    if (condition)
        condition->SetValue2(value);
}

void EquationOperation::Value2RadixChanged(QString radix)
{
    if (condition)
        condition->SetValue2Radix(radix);
}
