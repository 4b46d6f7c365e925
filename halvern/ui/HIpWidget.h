// The IPs of a selected unit: one IP card (HIpWidget) per IP, in a list
// view (HIpListLayout) that is the content of the unit card's IP section.
// A card edits its IP record directly (name, design project file, slot,
// connector) and sends what concerns the project or the capture as
// actions.
#pragma once

#include "halvern/HAction.h"
#include "halvern/HalvernCfg.h"

#include "common/ZarLog.h"

#include <QMap>
#include <QVBoxLayout>
#include <QWidget>

class HIp;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class HIpWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr quint32 ErrInvalidSlot = 0x83008002;
    static constexpr quint32 ErrInvalidConnector = 0x83008003;

    HIpWidget(HalvernCfg* project, HIp* ip, QWidget* parent = nullptr);
    ~HIpWidget() override;

    HIp* Ip() const { return ip; }
    // Refills the slot and connector choices from the unit's slot table
    // (an empty table changes nothing); an IP on a place the unit does not
    // offer takes the first offered one. Queues nothing.
    void UpdateChoices(const QMap<qint32, QList<HSlotConnector>>& slotTable);
    // The project file in white once read, red otherwise.
    void UpdateColour();
    void SetName(const QString& name);
    void SetProjectFile(const QString& path);
    // Selects an offered slot (or connector); an unoffered number changes
    // nothing and gives 0x83008002 (0x83008003).
    ZarRes SetSlot(qint32 slot);
    ZarRes SetConnector(qint32 connector);
    // Stops reacting to the editors (see HDruneWidget::DetachEditors).
    void DetachEditors();

    QLineEdit* NameEdit() const { return nameEdit; }
    QLineEdit* ProjectFileEdit() const { return projectFileEdit; }
    QComboBox* SlotBox() const { return slotBox; }
    QComboBox* ConnectorBox() const { return connectorBox; }
    QLabel* CloseMark() const { return closeMark; }

Q_SIGNALS:
    void Action(HAction* action);
    void GetItemIndex(HIp* mIp, qint32* index);
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

private Q_SLOTS:
    void on_name_lineEdit_editingFinished();
    void on_projectFile_lineEdit_editingFinished();
    void on_selectProjectFile_pushButton_clicked();
    void on_slot_comboBox_currentIndexChanged(int index);
    void on_connector_comboBox_currentIndexChanged(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void EmitSessionsChanged();

    HalvernCfg* project;
    HIp* ip;
    HActionEmit emitter;
    QLineEdit* nameEdit;
    QLineEdit* projectFileEdit;
    QPushButton* selectButton;
    QComboBox* slotBox;
    QComboBox* connectorBox;
    QLabel* closeMark;
};

class HIpListLayout : public QVBoxLayout
{
    Q_OBJECT
public:
    explicit HIpListLayout(HalvernCfg* project, QWidget* parent = nullptr);

    void SetIpList(HIpList* list);
    void Rebuild();
    // Appends the IP to the unit's list and its card as the last row.
    HIpWidget* AppendIp(HIp* ip);
    // Drops the row (not the IP); a position past the rows does nothing.
    void RemoveAt(int position);
    HIpWidget* CardAt(int position) const;
    int Count() const;
    void UpdateColours();
    QListWidget* ListView() const { return listView; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void Action(HAction* action);
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

public Q_SLOTS:
    void GetItemIndex(HIp* mIp, qint32* index);

private:
    HIpWidget* AddRow(HIp* ip);

    HalvernCfg* project;
    HIpList* ipList = nullptr;
    QListWidget* listView;
};
