// One tab of the input files page: one raw capture to fuse. It names the
// capture's raw data info file, shows what that file and its timing file
// tell, holds the file's settings (label, label colour, prefix, select-all,
// cross-triggering master, custom offset) and shows its signals in an
// InputTree. Changes the output must follow leave as commands.
#pragma once

#include "mergent/MgConfigFile.h"
#include "mergent/RawFiles.h"

#include <QColor>
#include <QWidget>

class InputTree;
class MgCmd;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QValidator;

class InputFileWidget : public QWidget
{
    Q_OBJECT
public:
    // The default label colours, picked by file id.
    static const QList<QColor>& LabelPalette();
    // 125000000 gives "125", 156250000 "156.25" (megahertz, 12 digits).
    static QString MegahertzText(quint64 hertz);
    // The hertz of a megahertz text ("156.25" gives 156250000); 0 for text
    // that is no number.
    static quint64 HertzOfMegahertz(const QString& text);

    explicit InputFileWidget(int fileId, QWidget* parent = nullptr);
    ~InputFileWidget() override;

    // A tab created without an id takes the palette colour of the first
    // id it is given.
    void SetFileId(int id);
    int FileId() const { return fileId; }
    // The label field and the tree's label and prefix; sends nothing.
    void SetLabel(const QString& label);
    // Empties the tree and the capture values and removes the file's
    // signals from the output (MgCmdRemoveSignals, waiting).
    void Clear();
    ZarRes LoadRawDataInfo();
    ZarRes LoadCrossTriggerCounter();
    // MgCmdGetFileInfo (for this file id) and MgCmdGetInputSignals.
    bool HandleCmd(MgCmd* cmd);
    // An input of a configuration read from a file, in the order the
    // file holds its values; the raw files are read at once (no duplicate
    // check). The title is given back.
    ZarRes ReadRawFile(const MgInputConfig& input, QString* title);
    MgInputConfig WriteRawFile(const QString& title) const;
    const Mergent::RawDataInfo& RawData() const { return rawData; }
    InputTree* Tree() const { return treeView; }

    // The values the page reads back from the tab.
    QString FilePathInUse() const;
    quint64 TotalSamples() const;
    quint32 CounterValue() const;
    quint64 CounterFrequency() const;
    bool IsMaster() const;
    qint64 OffsetVsMaster() const;
    qint64 CustomOffset() const;
    QString OffsetUnit() const;
    // For the cross-triggering of the page.
    void SetCounterValue(quint64 value);
    void SetMaster(bool on);
    void SetOffsetVsMaster(const QString& text);
    void SetMasterEnabled(bool on);

Q_SIGNALS:
    void Cmd(MgCmd* cmd);

private Q_SLOTS:
    void on_rawDataInfoFile_lineEdit_editingFinished();
    void on_loadRawDataFile_pushButton_clicked();
    void on_fileLabel_lineEdit_editingFinished();
    void on_labelColor_checkBox_stateChanged(int state);
    void on_labelColor_pushButton_clicked();
    void on_prefixWithFileLabel_checkBox_stateChanged(int state);
    void on_selectAllSignals_checkBox_stateChanged(int state);
    void on_ctMaster_checkBox_stateChanged(int state);

private:
    void BuildForm();
    void RefreshColourButton();
    void ApplyEffectiveColour();
    QColor EffectiveColour() const;
    // Through a command emitter of the call (wait: at most 5000 ms).
    void Send(MgCmd* cmd, bool wait);

    bool initialised = false;
    int fileId = -1;
    Mergent::RawDataInfo rawData;
    QColor labelColour;
    QValidator* labelValidator = nullptr;
    QValidator* offsetValidator = nullptr;

    QLineEdit* rawDataInfoFile_lineEdit = nullptr;
    QPushButton* loadRawDataFile_pushButton = nullptr;
    QLineEdit* fileLabel_lineEdit = nullptr;
    QCheckBox* selectAllSignals_checkBox = nullptr;
    QCheckBox* labelColor_checkBox = nullptr;
    QPushButton* labelColor_pushButton = nullptr;
    QCheckBox* prefixWithFileLabel_checkBox = nullptr;
    QLabel* samplingClockValue_label = nullptr;
    QLabel* triggerLatencyValue_label = nullptr;
    QLabel* ctCounterFrequency_label = nullptr;
    QLabel* ctCounterValue_label = nullptr;
    QLabel* ctMaster_label = nullptr;
    QCheckBox* ctMaster_checkBox = nullptr;
    QLabel* ctOffsetVsMaster_label = nullptr;
    QLineEdit* addCustomOffset_lineEdit = nullptr;
    QComboBox* addCustomOffset_comboBox = nullptr;
    InputTree* treeView = nullptr;
    QLabel* nrOfCapturesValue_label = nullptr;
    QLabel* samplesPerCaptureValue_label = nullptr;
    QLabel* totalSamplesValue_label = nullptr;
    QLabel* triggerPositionValue_label = nullptr;
};
