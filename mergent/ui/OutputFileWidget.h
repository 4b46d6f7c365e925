// The right half of the window: OutputTabWidget with the page "Configure"
// (OutputFileWidget: the output file and its format, the sample range, the
// alignment options and the output signals) and the page "Generate"
// (OutputGenerationWidget). The configuration page answers the
// generation's questions about the output and checks it before a run.
#pragma once

#include "mergent/MgConfigFile.h"

#include <QTabWidget>
#include <QWidget>

class MgCmd;
class OutputGenerationWidget;
class OutputTree;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class OutputFileWidget : public QWidget
{
    Q_OBJECT
public:
    explicit OutputFileWidget(QWidget* parent = nullptr);

    bool Handle(MgCmd* cmd);
    // The first format, no file, all samples, the alignment options on, no
    // output signal.
    void Clear();
    // The output of a configuration read from a file; the signals are
    // checked against the input tabs first.
    ZarRes ReadOutput(const MgOutputFileConfig& output);
    MgOutputFileConfig WriteOutput() const;

    // The configuration file's path, from the window.
    QString ProjectFile();
    // "0-<last>" over the listed sources' common samples; the input page's
    // notes are appended to *message.
    QString AllSamplesRange(const QList<qint32>& sourceIds, QString* message);
    static quint64 LastSampleOf(const QString& rangeText);
    QStringList OutputFileNames() const;
    // The range text of the first and last sample fields.
    QString ChosenRange() const;

    OutputTree* Tree() const { return treeView; }

Q_SIGNALS:
    void Cmd(MgCmd* cmd);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private Q_SLOTS:
    void on_shortSourcePath_checkBox_stateChanged(int state);
    void on_alignOnClocks_checkBox_stateChanged(int state);
    void on_useCrossTriggering_checkBox_stateChanged(int state);
    void on_range_comboBox_currentIndexChanged(int index);
    void on_outputFile_pushButton_clicked();

private:
    void BuildForm();
    void Send(MgCmd* cmd, bool wait);
    ZarRes CheckOutputConfig();
    // The selected signals as the generation gets them.
    void SelectedSignals(class FusionSignalList& list);

    QComboBox* outputFileFormat_comboBox = nullptr;
    QLineEdit* outputFile_lineEdit = nullptr;
    QPushButton* outputFile_pushButton = nullptr;
    QComboBox* range_comboBox = nullptr;
    QLabel* firstSample_label = nullptr;
    QLineEdit* firstSample_lineEdit = nullptr;
    QLabel* lastSample_label = nullptr;
    QLineEdit* lastSample_lineEdit = nullptr;
    QCheckBox* shortSourcePath_checkBox = nullptr;
    QCheckBox* alignOnClocks_checkBox = nullptr;
    QLabel* resolution_label = nullptr;
    QComboBox* resolution_comboBox = nullptr;
    QLabel* useCrossTriggering_label = nullptr;
    QCheckBox* useCrossTriggering_checkBox = nullptr;
    OutputTree* treeView = nullptr;
};

class OutputTabWidget : public QTabWidget
{
    Q_OBJECT
public:
    explicit OutputTabWidget(QWidget* parent = nullptr);

    // The configuration page first, then the generation page.
    bool Handle(MgCmd* cmd);
    OutputFileWidget* FilePage() const { return filePage; }
    OutputGenerationWidget* GenerationPage() const { return generationPage; }

Q_SIGNALS:
    void Cmd(MgCmd* cmd);

private:
    OutputFileWidget* filePage;
    OutputGenerationWidget* generationPage;
};
