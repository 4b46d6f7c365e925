// "Analog Wave Configuration": the settings of the selected waves drawn as
// analog curves: the radix in which samples read as numbers, the vertical
// range (automatic, or a minimum and maximum shown in that radix) and the
// row height. Closing writes them into every wave; the caller then applies
// SelectedRadix to the waves.
#pragma once

#include <QDialog>
#include <QVector>

class QCheckBox;
class QLabel;
class QLineEdit;
class WaveCfg;

class AnalogWaveCfg : public QDialog
{
    Q_OBJECT
public:
    explicit AnalogWaveCfg(QWidget* parent = nullptr);

    // The waves to set (at least one; not owned), before exec.
    void SetWaves(QVector<WaveCfg*>* selected) { waves = selected; }
    // The checked radix, tested hexadecimal, binary, unsigned, two's
    // complement, sign bit; 2 when none is checked.
    qint32 SelectedRadix() const;

public Q_SLOTS:
    // Prepares the form from the waves and runs it; returns 0.
    int exec() override;
    // Checks the range and writes the settings into the waves, then closes;
    // a range outside the limits is refused with a warning and the dialog
    // stays open.
    void done(int result) override;

private Q_SLOTS:
    void on_Close_pushButton_clicked();
    void on_RangeAutomatic_checkBox_clicked(bool checked);
    void on_HexValue_checkBox_clicked();
    void on_BinValue_checkBox_clicked();
    void on_UnsignedValue_checkBox_clicked();
    void on_TwosComplementValue_checkBox_clicked();
    void on_SignBitValue_checkBox_clicked();
    void on_RangeMinimumValue_lineEdit_textChanged(const QString& text);
    void on_RangeMaximumValue_lineEdit_textChanged(const QString& text);

private:
    QCheckBox* RadixBox(qint32 radix) const;
    void ChooseRadix(QCheckBox* box);
    void UpdateBitCount();
    void UpdateLimits();
    void LoadRangeFields();
    int Bits() const;
    bool SignedChecked() const;
    static void Filter(QLineEdit* edit, const QString& text);

    QVector<WaveCfg*>* waves = nullptr;
    bool uniform = false;
    bool limitsRead = false;
    bool wasSigned = false;
    bool isSigned = false;
    bool rangeInitialised = false;

    QLabel* bitsLabel = nullptr;
    QLabel* bitsValue = nullptr;
    QLabel* minimumLabel = nullptr;
    QLabel* minimumValue = nullptr;
    QLabel* maximumLabel = nullptr;
    QLabel* maximumValue = nullptr;
    QCheckBox* binBox = nullptr;
    QCheckBox* hexBox = nullptr;
    QCheckBox* unsignedBox = nullptr;
    QCheckBox* twosBox = nullptr;
    QCheckBox* signBitBox = nullptr;
    QCheckBox* automaticBox = nullptr;
    QLineEdit* rangeMinimum = nullptr;
    QLineEdit* rangeMaximum = nullptr;
    QLineEdit* heightEdit = nullptr;
};
