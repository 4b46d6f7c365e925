// Shows what the attribute flow read from the design's net properties: one
// row per probe, the consistency check messages in a log, and a tree that
// places each message under its capture unit, data group and probe. It only
// shows: nothing done in it changes the tree or the project.
#pragma once

#include "common/ZarRes.h"

#include <QDialog>
#include <QList>
#include <QMenu>

class AttributeTree;
class ProbeGroupNode;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class ZarLogWidget;
class ZarTableWidget;

struct AttributeRow
{
    QString name;
    qint32 width = -1;
    QString clock;
    qint32 captureUnit = -1;
    qint32 dataGroup = -1;
    quint32 probeType = 0;  // 0 "Data and Trigger", 1 "Data only"
};

class AttributeFlowContextMenu : public QMenu
{
    Q_OBJECT
public:
    explicit AttributeFlowContextMenu(QWidget* parent = nullptr);
};

class AttributeFlowDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AttributeFlowDialog(QWidget* parent = nullptr);
    ~AttributeFlowDialog() override;

    // Fills the dialog from the tree (see Populate) and runs it modally.
    ZarRes ShowAttributes(AttributeTree* tree);
    // Rebuilds the rows and the table, runs the checks and shows their
    // messages; the tree stays the caller's.
    void Populate(AttributeTree* tree);

    const QList<AttributeRow*>& Rows() const { return rows; }
    ZarTableWidget* Table() const { return tableWidget; }
    ZarLogWidget* LogWidget() const { return logWidget; }
    QTreeWidget* MessageTree() const { return treeWidget; }

public Q_SLOTS:
    void TableContextMenu(const QPoint& position);

Q_SIGNALS:
    // Emitted just before the context menu runs (for tests and tools).
    void ContextMenuOpening(QMenu* menu);

private:
    void FillTable();
    void ShowMessages();
    static void FillItem(QTreeWidgetItem* item, const ProbeGroupNode* node);

    QVBoxLayout* verticalLayout;
    QSplitter* splitter;
    ZarTableWidget* tableWidget;
    ZarLogWidget* logWidget;
    QTreeWidget* treeWidget;
    AttributeTree* tree = nullptr;  // not owned
    QList<AttributeRow*> rows;      // owned
};
