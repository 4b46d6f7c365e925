#include "AnalogWaveCfg.h"

#include "viewer/model/AnalogRange.h"
#include "viewer/model/CfgObject.h"

#include "common/ZarMsgBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

QLabel* NamedLabel(const QString& text, const char* name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QCheckBox* NamedBox(const QString& text, const char* name, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

bool ReadsNegative(const QLabel* label)
{
    bool ok = false;
    return label->text().toLongLong(&ok) < 0 && ok;
}

}  // namespace

AnalogWaveCfg::AnalogWaveCfg(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("Analog Wave Configuration"));
    setSizeGripEnabled(false);

    auto* info = new QGroupBox(tr("Wave Information"), this);
    info->setObjectName(QStringLiteral("WaveInfo_groupBox"));
    info->setMinimumWidth(250);
    bitsLabel = NamedLabel(tr("Number of bits"), "NumberOfBits_label", info);
    bitsValue = NamedLabel(QStringLiteral("-"), "NumberOfBits_valueLabel", info);
    minimumLabel = NamedLabel(tr("Minimum value"), "MinimumValue_label", info);
    minimumValue = NamedLabel(QStringLiteral("-"), "MinimumValue_valueLabel", info);
    maximumLabel = NamedLabel(tr("Maximum value"), "MaximumValue_label", info);
    maximumValue = NamedLabel(QStringLiteral("-"), "MaximumValue_valueLabel", info);
    auto* infoGrid = new QGridLayout(info);
    int row = 0;
    for (auto pair : {std::make_pair(bitsLabel, bitsValue), std::make_pair(minimumLabel, minimumValue),
                      std::make_pair(maximumLabel, maximumValue)}) {
        pair.second->setIndent(10);
        infoGrid->addWidget(pair.first, row, 0);
        infoGrid->addWidget(pair.second, row++, 1);
    }

    auto* radix = new QGroupBox(tr("Radix"), this);
    radix->setObjectName(QStringLiteral("Radix_groupBox"));
    binBox = NamedBox(tr("Binary"), "BinValue_checkBox", radix);
    hexBox = NamedBox(tr("Hexadecimal"), "HexValue_checkBox", radix);
    unsignedBox = NamedBox(tr("Unsigned"), "UnsignedValue_checkBox", radix);
    twosBox = NamedBox(tr("Signed (Two's complement)"), "TwosComplementValue_checkBox", radix);
    signBitBox = NamedBox(tr("Signed (Sign bit)"), "SignBitValue_checkBox", radix);
    auto* radixColumn = new QVBoxLayout(radix);
    radixColumn->setSpacing(0);
    for (QCheckBox* box : {binBox, hexBox, unsignedBox, twosBox, signBitBox})
        radixColumn->addWidget(box);

    auto* range = new QGroupBox(tr("Range Selection"), this);
    range->setObjectName(QStringLiteral("RangeSelection_groupBox"));
    automaticBox = NamedBox(tr("Automatic"), "RangeAutomatic_checkBox", range);
    automaticBox->setTristate(false);
    rangeMinimum = new QLineEdit(range);
    rangeMinimum->setObjectName(QStringLiteral("RangeMinimumValue_lineEdit"));
    rangeMaximum = new QLineEdit(range);
    rangeMaximum->setObjectName(QStringLiteral("RangeMaximumValue_lineEdit"));
    auto* rangeGrid = new QGridLayout(range);
    rangeGrid->addWidget(automaticBox, 0, 0, 1, 2);
    rangeGrid->addWidget(NamedLabel(tr("Minimum"), "RangeMinimumValue_label", range), 1, 0);
    rangeGrid->addWidget(rangeMinimum, 1, 1);
    rangeGrid->addWidget(NamedLabel(tr("Maximum"), "RangeMaximumValue_label", range), 2, 0);
    rangeGrid->addWidget(rangeMaximum, 2, 1);

    auto* height = new QGroupBox(tr("Wave Height"), this);
    height->setObjectName(QStringLiteral("WaveHeight_groupBox"));
    heightEdit = new QLineEdit(height);
    heightEdit->setObjectName(QStringLiteral("HeightInPixels_lineEdit"));
    heightEdit->setValidator(new QIntValidator(5, 2048, heightEdit));
    auto* heightRow = new QHBoxLayout(height);
    heightRow->addWidget(new QLabel(tr("Height in pixels"), height));
    heightRow->addWidget(heightEdit);

    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("Close_pushButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);

    auto* grid = new QGridLayout;
    grid->addWidget(info, 0, 0);
    grid->addWidget(radix, 0, 1);
    grid->addWidget(range, 1, 0);
    grid->addWidget(height, 1, 1);
    auto* top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addLayout(buttons);
    resize(520, 334);
    QMetaObject::connectSlotsByName(this);
}

int AnalogWaveCfg::Bits() const
{
    return waves && !waves->isEmpty() ? int(qBound<quint32>(1, waves->first()->Width(), 64)) : 1;
}

bool AnalogWaveCfg::SignedChecked() const
{
    return twosBox->isChecked() || signBitBox->isChecked();
}

QCheckBox* AnalogWaveCfg::RadixBox(qint32 value) const
{
    switch (value) {
    case WaveCfg::Binary:
        return binBox;
    case WaveCfg::Hexadecimal:
        return hexBox;
    case WaveCfg::Unsigned:
        return unsignedBox;
    case WaveCfg::SignedTwos:
        return twosBox;
    case WaveCfg::SignedSignBit:
        return signBitBox;
    default:
        return nullptr;
    }
}

qint32 AnalogWaveCfg::SelectedRadix() const
{
    if (hexBox->isChecked())
        return WaveCfg::Hexadecimal;
    if (binBox->isChecked())
        return WaveCfg::Binary;
    if (unsignedBox->isChecked())
        return WaveCfg::Unsigned;
    if (twosBox->isChecked())
        return WaveCfg::SignedTwos;
    if (signBitBox->isChecked())
        return WaveCfg::SignedSignBit;
    return WaveCfg::Hexadecimal;
}

int AnalogWaveCfg::exec()
{
    if (!waves || waves->isEmpty())
        return 0;
    const WaveCfg* first = waves->first();
    uniform = true;
    bool oneRadix = true;
    for (const WaveCfg* wave : qAsConst(*waves)) {
        uniform = uniform && wave->Width() == first->Width() && wave->Radix() == first->Radix();
        oneRadix = oneRadix && wave->Radix() == first->Radix();
    }
    if (uniform)
        rangeInitialised = true;
    for (QCheckBox* box : {binBox, hexBox, unsignedBox, twosBox, signBitBox})
        box->setChecked(false);
    if (oneRadix) {
        if (QCheckBox* box = RadixBox(first->Radix()))
            box->setChecked(true);
    }
    UpdateBitCount();
    UpdateLimits();
    LoadRangeFields();
    heightEdit->clear();
    bool sameHeight = true;
    for (const WaveCfg* wave : qAsConst(*waves))
        sameHeight = sameHeight && wave->Height() == first->Height();
    if (sameHeight)
        heightEdit->setText(QString::number(first->Height()));
    setFixedSize(size());
    QDialog::exec();
    return 0;
}

void AnalogWaveCfg::UpdateBitCount()
{
    bitsLabel->setEnabled(uniform);
    bitsValue->setEnabled(uniform);
    bitsValue->setText(uniform ? QString::number(waves->first()->Width()) : QStringLiteral("-"));
}

void AnalogWaveCfg::UpdateLimits()
{
    wasSigned = ReadsNegative(minimumValue);
    for (QLabel* label : {minimumLabel, minimumValue, maximumLabel, maximumValue})
        label->setEnabled(uniform);
    const int bits = Bits();
    if (uniform) {
        if (!rangeInitialised) {
            const QSignalBlocker blockMinimum(rangeMinimum);
            const QSignalBlocker blockMaximum(rangeMaximum);
            rangeMinimum->setText(QStringLiteral("0"));
            rangeMaximum->setText(QString::number(AnalogRange::Mask(bits)));
            rangeInitialised = true;
        }
        minimumValue->setText(AnalogRange::MinimumText(bits, SignedChecked()));
        maximumValue->setText(AnalogRange::MaximumText(bits, SignedChecked()));
    } else {
        minimumValue->setText(QStringLiteral("-"));
        maximumValue->setText(QStringLiteral("-"));
    }
    bool ok = false;
    minimumValue->text().toLongLong(&ok);
    limitsRead = ok;
    isSigned = ReadsNegative(minimumValue);
}

void AnalogWaveCfg::LoadRangeFields()
{
    const WaveCfg* first = waves->first();
    const CfgAnalogWave& range = first->AnalogSettings();
    const int bits = Bits();
    {
        const QSignalBlocker blockMinimum(rangeMinimum);
        const QSignalBlocker blockMaximum(rangeMaximum);
        rangeMinimum->clear();
        rangeMaximum->clear();
        if (range.rangeAutomatic) {
            rangeMinimum->setText(minimumValue->text());
            rangeMaximum->setText(maximumValue->text());
        } else {
            rangeMinimum->setText(AnalogRange::TextOf(range.rangeMinimum, bits, isSigned));
            rangeMaximum->setText(AnalogRange::TextOf(range.rangeMaximum, bits, isSigned));
        }
    }
    automaticBox->setChecked(range.rangeAutomatic);
    rangeMinimum->setEnabled(!range.rangeAutomatic);
    rangeMaximum->setEnabled(!range.rangeAutomatic);
}

void AnalogWaveCfg::ChooseRadix(QCheckBox* chosen)
{
    for (QCheckBox* box : {binBox, hexBox, unsignedBox, twosBox, signBitBox})
        box->setChecked(box == chosen);
    uniform = true;
    UpdateBitCount();
    UpdateLimits();
    if (!limitsRead || wasSigned == isSigned)
        return;
    const int bits = Bits();
    const QSignalBlocker blockMinimum(rangeMinimum);
    const QSignalBlocker blockMaximum(rangeMaximum);
    rangeMinimum->setText(AnalogRange::ConvertText(rangeMinimum->text(), bits, isSigned));
    rangeMaximum->setText(AnalogRange::ConvertText(rangeMaximum->text(), bits, isSigned));
}

void AnalogWaveCfg::on_HexValue_checkBox_clicked()
{
    ChooseRadix(hexBox);
}

void AnalogWaveCfg::on_BinValue_checkBox_clicked()
{
    ChooseRadix(binBox);
}

void AnalogWaveCfg::on_UnsignedValue_checkBox_clicked()
{
    ChooseRadix(unsignedBox);
}

void AnalogWaveCfg::on_TwosComplementValue_checkBox_clicked()
{
    ChooseRadix(twosBox);
}

void AnalogWaveCfg::on_SignBitValue_checkBox_clicked()
{
    ChooseRadix(signBitBox);
}

void AnalogWaveCfg::on_RangeAutomatic_checkBox_clicked(bool checked)
{
    // Applies at once, to every wave's own width.
    for (WaveCfg* wave : qAsConst(*waves)) {
        CfgAnalogWave& range = wave->AnalogSettings();
        if (checked) {
            range.rangeMinimum = 0;
            range.rangeMaximum = AnalogRange::Mask(int(qBound<quint32>(1, wave->Width(), 64)));
        }
        range.rangeAutomatic = checked;
    }
    LoadRangeFields();
}

void AnalogWaveCfg::Filter(QLineEdit* edit, const QString& text)
{
    QString clean;
    for (const QChar c : text) {
        if (c == QLatin1Char('-') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            clean.append(c);
    }
    if (clean != text)
        edit->setText(clean);
}

void AnalogWaveCfg::on_RangeMinimumValue_lineEdit_textChanged(const QString& text)
{
    Filter(rangeMinimum, text);
}

void AnalogWaveCfg::on_RangeMaximumValue_lineEdit_textChanged(const QString& text)
{
    Filter(rangeMaximum, text);
}

void AnalogWaveCfg::on_Close_pushButton_clicked()
{
    close();
}

void AnalogWaveCfg::done(int result)
{
    if (!waves || waves->isEmpty()) {
        QDialog::done(result);
        return;
    }
    const bool automatic = automaticBox->isChecked();
    const QString minimumText = rangeMinimum->text().trimmed();
    const QString maximumText = rangeMaximum->text().trimmed();
    const int bits = Bits();
    if (!automatic && (!AnalogRange::WithinLimits(minimumText, bits, isSigned) ||
                       !AnalogRange::WithinLimits(maximumText, bits, isSigned))) {
        ZarMsgBox::warning(this, tr("Range Error"),
                           tr("The selected range is not within the minimum and maximum values."),
                           QMessageBox::Ok);
        return;
    }
    for (WaveCfg* wave : qAsConst(*waves)) {
        wave->SetAnalog(true);
        CfgAnalogWave& range = wave->AnalogSettings();
        range.rangeAutomatic = automatic;
        if (automatic) {
            // Each wave keeps the full range of its own width: the fields
            // show only the first wave's.
            range.rangeMinimum = 0;
            range.rangeMaximum = AnalogRange::Mask(int(qBound<quint32>(1, wave->Width(), 64)));
        } else {
            range.rangeMinimum = AnalogRange::CodeOf(minimumText, bits, isSigned);
            range.rangeMaximum = AnalogRange::CodeOf(maximumText, bits, isSigned);
        }
        wave->SetRedraw(true);
    }
    if (!heightEdit->text().isEmpty()) {
        const quint32 height = qMax<quint32>(heightEdit->text().toUInt(), 5);
        for (WaveCfg* wave : qAsConst(*waves))
            wave->SetHeight(height);
    }
    QDialog::done(result);
}
