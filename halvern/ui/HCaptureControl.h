// The capture control panel of the run-capture page: capture length and
// trigger position of a multi-unit capture, shown against the time range
// the connected units allow, and the start and stop buttons. Edits the
// project's capture settings directly; a start runs on the global pool.
#pragma once

#include "halvern/HAction.h"

#include "common/ZarLog.h"

#include <QList>
#include <QWidget>

#include <memory>

class HCapture;
class HCaptureCfg;
class HCaptureTimeRange;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

class HCaptureControl : public QWidget
{
    Q_OBJECT
public:
    static constexpr quint32 ErrNoSignals = 0x83006001;

    explicit HCaptureControl(QWidget* parent = nullptr);
    ~HCaptureControl() override;

    void SetCapture(HCapture* value) { capture = value; }
    void SetCaptureCfg(HCaptureCfg* value) { captureCfg = value; }
    void LoadFromCfg();
    void RefreshCaptureRange();

    // The length field in nanoseconds; -1 while it shows "-".
    qint64 CaptureLengthInNs() const;
    quint32 SliderToCaptureLength() const;
    // The slider's mapping between a position (of span steps) and a length
    // in thousandths of the range's unit, lo to hi, linear or logarithmic.
    static quint32 SliderToLength(quint32 lo, quint32 hi, int position, int span, bool linearScale);
    static int LengthToSlider(quint32 lo, quint32 hi, quint64 value, int span, bool linearScale);
    void CaptureLengthToSlider(quint64 value);
    bool Synced() const { return synced; }
    void SetSynced(bool on);
    // The unit boxes: 0 minimum, 1 length, 2 maximum.
    QComboBox* UnitBox(int index) const { return unitBoxes.value(index); }

Q_SIGNALS:
    void Action(HAction* action);
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);
    // A start task ended (tests wait for it).
    void StartFinished();

public Q_SLOTS:
    void on_captureWithTrigger_pushButton_clicked();
    void on_captureImmediate_pushButton_clicked();
    void on_captureStop_pushButton_clicked();
    void on_captureLengthLinear_radioButton_toggled(bool checked);
    void on_captureLength_horizontalSlider_valueChanged(int value);
    void on_captureLength_lineEdit_editingFinished();
    void on_minCaptureLength_comboBox_currentIndexChanged(int index);
    void on_captureLength_comboBox_currentIndexChanged(int index);
    void on_maxCaptureLength_comboBox_currentIndexChanged(int index);
    void on_triggerPosition_horizontalSlider_valueChanged(int value);
    void on_triggerPosition_lineEdit_editingFinished();
    void updateCaptureLengthWidth();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetUpForm();
    void ApplyUnitFieldStyle();
    void StartCaptureChecked(bool immediate);
    void UnitChanged(QComboBox* box);
    void ScaleChanged();
    std::unique_ptr<HCaptureTimeRange> MakeRange() const;
    bool SessionsConnected() const;

    HCapture* capture = nullptr;
    HCaptureCfg* captureCfg = nullptr;
    HActionEmit actionEmit;
    QList<QComboBox*> unitBoxes;
    QString unitTexts[3];
    bool synced = false;
    // The box whose right-click opened the sync menu last.
    QComboBox* syncBox = nullptr;

    QLabel* title;
    QFrame* buttonsFrame;
    QPushButton* captureWithTrigger;
    QPushButton* captureImmediate;
    QPushButton* captureStop;
    QComboBox* captureMode;
    QLineEdit* nrOfCaptures;
    QRadioButton* linear;
    QRadioButton* logarithmic;
    QSlider* lengthSlider;
    QLabel* minLabel;
    QComboBox* minBox;
    QLineEdit* lengthEdit;
    QComboBox* lengthBox;
    QLabel* maxLabel;
    QComboBox* maxBox;
    QSlider* triggerSlider;
    QLineEdit* triggerEdit;
};
