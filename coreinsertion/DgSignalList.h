// The signal list of a data group page: one row per signal with its name
// and its Data and Trigger flags, served straight from the data group
// record. The user toggles triggers by clicking, reorders signals by
// dragging or by cut and paste, and enables, disables or deletes signals
// from the context menu. Trigger changes and deletions are signalled so
// that the page can update the group's widths.
#pragma once

#include "common/ZarTableView.h"

#include <QAbstractTableModel>
#include <QItemDelegate>
#include <QList>
#include <QMenu>
#include <QPoint>
#include <QPointer>

class CfgDBCaptureUnit;
class CfgDBCaptureUnitSignal;
class CfgDBDataGroup;
class QMimeData;

class DgSignalListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { NameColumn = 0, DataColumn = 1, TriggerColumn = 2 };

    explicit DgSignalListModel(QObject* parent = nullptr);

    void SetDataGroup(CfgDBCaptureUnit* captureUnit, CfgDBDataGroup* dataGroup);
    // Inverts the Trigger flag of the index's signal unless setting it would
    // pass the capture unit's trigger limit (a warning box says so).
    void ToggleTrigger(const QModelIndex& index);
    void ToggleTriggerRow(int row);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    void TriggerToggled(qint32 index);

public Q_SLOTS:
    void clicked(const QModelIndex& index);

private:
    // The group while its unit still holds it: a project whose records were
    // replaced leaves the list empty instead of pointing at freed ones.
    CfgDBDataGroup* Group() const;

    QPointer<CfgDBCaptureUnit> m_captureUnit;  // not owned
    CfgDBDataGroup* m_dataGroup = nullptr;     // not owned
};

// The group while the unit still holds it; null otherwise.
CfgDBDataGroup* BoundDataGroup(CfgDBCaptureUnit* unit, CfgDBDataGroup* group);

// Paints rows with hover and selection colours.
class DgSignalItemDelegated : public QItemDelegate
{
    Q_OBJECT
public:
    explicit DgSignalItemDelegated(QObject* parent = nullptr) : QItemDelegate(parent) {}

    QColor RowColour(int row) const;

public Q_SLOTS:
    void onHoverIndexChanged(const QModelIndex& index);
    void mouseLeaveEvent();
    void selectionChanged(const QList<qint32>& selected);

protected:
    QList<qint32> m_selectedRows;
    int m_hoverRow = -1;
};

class DgSignalCheckBox : public DgSignalItemDelegated
{
    Q_OBJECT
public:
    using DgSignalItemDelegated::DgSignalItemDelegated;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class DgSignalLabel : public DgSignalItemDelegated
{
    Q_OBJECT
public:
    using DgSignalItemDelegated::DgSignalItemDelegated;
    void SetCutRows(const QList<qint32>* rows) { m_cutRows = rows; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const QList<qint32>* m_cutRows = nullptr;  // the list's cut rows
};

class DgSignalListMenu : public QMenu
{
    Q_OBJECT
public:
    enum Choice { NoChoice = 0, EnableTriggers = 1, DisableTriggers = 2, Cut = 3, Paste = 4, Delete = 5 };

    explicit DgSignalListMenu(QWidget* parent = nullptr);
    int Choice() const { return m_choice; }

public Q_SLOTS:
    void TriggeredSlot(QAction* action);

private:
    int m_choice = NoChoice;
};

class DgSignalList : public ZarTableView
{
    Q_OBJECT
public:
    // The drag-and-drop format inside a signal list: a qint32 count and that
    // many qint32 row numbers, as a data stream writes them.
    static const char* const MimeType;

    explicit DgSignalList(QWidget* parent = nullptr);
    ~DgSignalList() override;

    void SetDataGroup(CfgDBCaptureUnit* captureUnit, CfgDBDataGroup* dataGroup);
    CfgDBDataGroup* DataGroup() const { return BoundDataGroup(m_captureUnit, m_dataGroup); }
    DgSignalListModel* Model() const { return m_model; }

    QStringList SignalNames() const;
    int SignalCount() const;
    QString SignalNameAt(int row) const;

    // The script's choice of one signal by name: 0, or -1 when none has it.
    int SelectSignal(const QString& name);
    CfgDBCaptureUnitSignal* SelectedSignal() const;
    bool SelectedSignalTrigger() const;
    // Without limit test and without TriggerToggled.
    void SetSelectedSignalTrigger(bool trigger);

    // The rows of the selected cells of the name column, in view order.
    QList<qint32> SelectedRows() const;
    // Moves the signals of the rows right behind the target's signal (-1:
    // to the front); rows outside the list are skipped.
    void MoveRows(const QList<qint32>& rows, int target);
    const QList<qint32>& CutRows() const { return m_cutRows; }

    // Runs the context menu at a position of the viewport, then applies the
    // choice (ApplyMenuChoice).
    void ShowContextMenu(const QPoint& position);
    // What a context menu choice does to the selected rows; the position is
    // where the menu was opened, in viewport coordinates.
    void ApplyMenuChoice(int choice, const QPoint& position);

    // The drag's mime data for the rows and its image for the names.
    static QMimeData* DragMimeData(const QList<qint32>& rows);
    static QList<qint32> RowsFromMimeData(const QMimeData* data);
    static QPixmap DragPixmap(const QStringList& names);

Q_SIGNALS:
    void hoverIndexChanged(const QModelIndex& index);
    void mouseLeaveEvent();
    void selectionChanged(const QList<qint32>& selected);
    void TriggerToggled(qint32 index);
    void SignalsRemoved();

protected Q_SLOTS:
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void ResetModel();

    QPointer<CfgDBCaptureUnit> m_captureUnit;  // not owned
    CfgDBDataGroup* m_dataGroup = nullptr;      // not owned
    DgSignalListModel* m_model;
    DgSignalLabel m_labelDelegate;
    DgSignalCheckBox m_dataDelegate;
    DgSignalCheckBox m_triggerDelegate;
    int m_selectedSignal = -1;
    QPoint m_pressPos;
    QList<qint32> m_cutRows;
};
