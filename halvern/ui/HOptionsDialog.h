// Halvern's Options: whether IP project paths are stored absolute, and the
// default view type and tree expand state of the "All Signals" and
// "Selected Signals" lists. These are user settings, not project data;
// every change is written at once (there is no Cancel).
#pragma once

#include <QDialog>

class QComboBox;
class QFormLayout;
class ZarToggleSwitch;

class HOptionsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit HOptionsDialog(QWidget* parent = nullptr);

public Q_SLOTS:
    void on_close_pushButton_clicked();
    void AbsolutePathsStateChanged(bool checked);
    void on_allSignalsDefaultViewType_comboBox_currentIndexChanged(int index);
    void on_allSignalsDefaultExpandState_comboBox_currentIndexChanged(int index);
    void on_selectedSignalsDefaultViewType_comboBox_currentIndexChanged(int index);
    void on_selectedSignalsDefaultExpandState_comboBox_currentIndexChanged(int index);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildForm();
    void LoadSettings();
    // One label column width and one row height for both group boxes.
    void AlignForms();

    ZarToggleSwitch* absolutePath = nullptr;
    QComboBox* allViewType = nullptr;
    QComboBox* allExpandState = nullptr;
    QComboBox* selectedViewType = nullptr;
    QComboBox* selectedExpandState = nullptr;
    QFormLayout* generalForm = nullptr;
    QFormLayout* signalForm = nullptr;
};
