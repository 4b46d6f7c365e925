// The two probe tables of the ECO page: the probes of one data group as the
// project records them (SourceTableWidget, read-only), and the same group in
// the ECO result (EcoTableWidget), where rows are ticked, disconnected,
// consolidated and given nets dropped from the design browser. Neither keeps
// probes of its own: the ECO table asks the page for the current list each
// time and sends every change back as an EcoOperation.
#pragma once

#include "EcoItems.h"
#include "EcoOperation.h"

#include "common/ZarTableWidget.h"

#include <QList>
#include <QMenu>

class QCheckBox;
class QMimeData;

class EcoTableSelection
{
public:
    QList<int> rows;  // selected probes, ascending
    bool canDisconnect = false;
    bool canConsolidate = false;

    // The rules of the buttons and the menu, from the probes of the table.
    static EcoTableSelection Of(const QList<EcoItemProbe*>& probes);
};

// "D/T" and its long form for a probe type.
QString EcoTypeText(int type);
QString EcoTypeToolTip(int type);

class EcoTableWidget : public ZarTableWidget
{
    Q_OBJECT
public:
    explicit EcoTableWidget(QWidget* parent = nullptr);

    void Init();
    void AddRow(const QString& name, int type, int width, const QString& offsetText, const QColor* colour = nullptr);
    EcoTableSelection Selection();
    void HandleKeyPress(QKeyEvent* event);
    // The check box of a row (null past the end).
    QCheckBox* RowCheckBox(int row) const;
    // The drop of a drag: refused unless it comes from this program's design
    // browser view, names nodes of its tree and lands on a free
    // ("<available>") row. True when a Connect went out.
    bool DropNets(const QMimeData* mime, QObject* source, const QPoint& pos);

Q_SIGNALS:
    void GetEcoProbes(QList<EcoItemProbe*>* probes);
    void StateChanged();
    void EcoEvent(EcoOperation operation);

public Q_SLOTS:
    void LineClicked(const QModelIndex& index);
    void SelectCheckBoxClicked(bool checked = false);
    void MenuButtonClicked(bool checked = false);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    static bool IsFreeRow(const QTableWidgetItem* item);
    QList<EcoItemProbe*> Probes();
    void SetTick(const QList<EcoItemProbe*>& probes, int row, bool ticked);
    void ClearHover(const QList<EcoItemProbe*>& probes);

    int hoveredRow = -1;
    int anchorRow = -1;
};

class SourceTableWidget : public ZarTableWidget
{
    Q_OBJECT
public:
    explicit SourceTableWidget(QWidget* parent = nullptr);

    void Init();
    void AddRow(const QString& name, bool isData, bool isTrigger, int width, const QString& offsetText);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int hoveredRow = -1;
};

class EcoContextMenu : public QMenu
{
    Q_OBJECT
public:
    EcoContextMenu(QWidget* table, QWidget* parent);

    // Builds the actions for the selection; runs the menu when exec is true
    // (tests look at the actions without running it).
    void Build(const EcoTableSelection& selection);
    void Exec(const EcoTableSelection& selection, const QPoint& globalPos, QAction* at = nullptr);

Q_SIGNALS:
    void EcoEvent(EcoOperation operation);

public Q_SLOTS:
    void TriggeredSlot(QAction* action);

private:
    QWidget* table;
    EcoTableSelection selection;
};
