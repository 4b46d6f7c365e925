// The modal "Connect Probes" dialog: the user browses the hierarchy of the
// synthesized design open in Vivado, searches the nets under a cell with
// filters that persist between runs, and picks either the one net that
// clocks a capture unit (clock mode) or the nets of a data group's probes
// (data mode, counted against the capture unit's probe limit). Net searches
// run in a pool task while the GUI thread keeps serving events.
#pragma once

#include "insertion/NetlistExplorer.h"

#include <QDialog>
#include <QStringList>

#include <atomic>

class CfgDBCaptureUnit;
class Cell;
class Net;
class QAction;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class VivadoIntf;
class ZarCircularProgress;

class NetConnectionsDialog : public QDialog
{
    Q_OBJECT
public:
    enum Mode { ClockMode = 0, DataMode = 1 };
    enum SignalFilterType { PlainText = 0, PlainTextWildcards = 1, RegularExpression = 2 };

    NetConnectionsDialog(CfgDBCaptureUnit* captureUnit, QWidget* parent = nullptr);
    ~NetConnectionsDialog() override;

    void SetMode(int value);
    int Mode() const { return mode; }
    void SetVivadoIntf(VivadoIntf* intf) { vivado = intf; }
    int SetNetlistExplorer(NetlistExplorer* explorer);
    void SetClock(const QString& net);
    void SetDataSignals(const QStringList& nets);

    // 0 after Done, 1 after Cancel, -1 otherwise.
    int Result() const { return result; }
    QString Clock() const;
    QStringList DataSignals() const;

    // The names that pass the signal filter text.
    static QStringList FilterNetNames(const QStringList& names, const QString& filter, int filterType,
                                      bool caseSensitive);

    // The filter menu's entries (separators included), for the settings.
    QMenu* FilterMenu() const { return filterMenu; }

Q_SIGNALS:
    void Log(QString text, quint32 type, bool msgBox = false);
    void Status(QString status);
    void RequestDeleteFoundSignalsTree();
    void RequestAddFoundSignalsTopLevelItem(QTreeWidgetItem* item);
    void RequestAddBusNets(QTreeWidgetItem* item, QString name);

public Q_SLOTS:
    int exec() override;
    void on_DesignHierarchy_treeWidget_itemExpanded(QTreeWidgetItem* item);
    void on_DesignHierarchy_treeWidget_itemSelectionChanged();
    void on_hierarchySearch_checkBox_clicked(bool checked);
    void on_hierarchySearch_pushButton_clicked();
    void on_filterSettings_pushButton_clicked();
    void ShowFilterMenu();
    void on_filterSignals_lineEdit_textChanged(const QString& text);
    void on_hierarchyFilter_pushButton_clicked();
    void on_AddSelection_pushButton_clicked();
    void on_AddAll_pushButton_clicked();
    void on_RemoveAll_pushButton_clicked();
    void on_RemoveSelection_pushButton_clicked();
    void on_Cancel_pushButton_clicked();
    void on_Done_pushButton_clicked();
    void on_FoundSignals_treeWidget_doubleClicked(const QModelIndex& index);
    void UpdateNrOfProbes();
    void FilterMenuEvent(bool checked);
    int InitDesignHierarchy();
    void SetStatus(const QString& text);
    void AddFoundSignalsTopLevelItem(QTreeWidgetItem* item);
    void AddBusNets(QTreeWidgetItem* item, const QString& name);
    void DataSignalChanged(QListWidgetItem* current, QListWidgetItem* previous);
    void SelectClockInHierarchy();
    int DataOrClockChanged(const QString& signalName);
    int SelectInHierarchy(const QString& path);
    int SelectChildren(QStringList& children, QTreeWidgetItem* item);
    void SelectInFoundSignals(const QString& signalName);
    void DeleteFoundSignalsTree();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // What a refresh task reads, taken on the GUI thread when it starts.
    struct TaskInput
    {
        Cell* cell = nullptr;
        bool markDebugOnly = false;
        bool flipFlopsOnly = false;
        bool searchSubmodules = false;
        bool fetch = false;
        bool hint = false;
        int mode = ClockMode;
        int filterType = PlainText;
        bool caseSensitive = false;
        QString filterText;
        NetSearchFilter searchFilter;
    };

    void BuildForm();
    void BuildFilterMenu();
    void ReadFilterSettings();
    void ApplyFilterSettings();
    void SetUiEnabled(bool enabled);
    bool Linked();
    void DeleteHierarchy();
    void AddChildCells(QTreeWidgetItem* item);
    void AddChildItem(QTreeWidgetItem* parentItem, Cell* parentCell, const QString& fullName);
    void AddChildCellsOfItems(const QList<QTreeWidgetItem*>& items);
    void RunFoundSignalsTask(bool fetchRequested, bool showHint);
    void TaskBody(const TaskInput& input);
    void FetchNets(const TaskInput& input);
    void UpdateFoundSignals(const TaskInput& input);
    void ShowSearchHint();
    void AddNets(const QList<QTreeWidgetItem*>& items);
    QString ItemFullName(const QTreeWidgetItem* item) const;
    Cell* CurrentCell() const;

    CfgDBCaptureUnit* captureUnit;  // not owned
    bool addEnabled = true;
    bool removeEnabled = true;
    QMenu* filterMenu = nullptr;  // no parent widget; deleted by the destructor
    VivadoIntf* vivado = nullptr;
    NetlistExplorer* netlistExplorer = nullptr;
    NetSearchFilter searchFilter;
    int signalType = 0;
    int filterType = PlainText;
    bool caseSensitive = false;
    bool searchSubmodules = false;
    bool flipFlopsOnly = false;
    int mode = ClockMode;
    int result = -1;
    bool busy = false;
    bool hintPending = false;
    std::atomic<bool> taskRunning{false};

    // The form.
    QTreeWidget* hierarchyTree = nullptr;
    QWidget* hierarchySearchRow = nullptr;
    QCheckBox* hierarchySearchCheck = nullptr;
    QComboBox* hierarchySearchCombo = nullptr;
    QLineEdit* hierarchySearchFilterEdit = nullptr;
    QLineEdit* hierarchySearchPatternEdit = nullptr;
    QPushButton* hierarchySearchButton = nullptr;
    QPushButton* filterSettingsButton = nullptr;
    QLineEdit* filterEdit = nullptr;
    QPushButton* hierarchyFilterButton = nullptr;
    QLabel* clockLabel = nullptr;
    QLabel* dataLabel = nullptr;
    QTreeWidget* foundTree = nullptr;
    QPushButton* addSelectionButton = nullptr;
    QPushButton* addAllButton = nullptr;
    QPushButton* removeAllButton = nullptr;
    QPushButton* removeSelectionButton = nullptr;
    QLineEdit* clockEdit = nullptr;
    QListWidget* dataList = nullptr;
    QLabel* nrOfProbesLabel = nullptr;
    ZarCircularProgress* progress = nullptr;
    QLabel* statusLabel = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* doneButton = nullptr;
    QGridLayout* grid = nullptr;
};
