// The tree of the all-signals browser: every signal name of the open
// database, filtered by a plain text, from which the user drags signals
// onto the wave panel.
#pragma once

#include <QPersistentModelIndex>
#include <QPoint>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <QTreeView>

class AllSignalsTreeModel;
class SdfIntf;
class UserAction;

// Shows a row when its name holds the filter text (case-sensitive, no
// patterns) or any row below it does, so levels stay visible above a
// match. Remembers the expanded items to open them again after a change
// of the filter.
class AllSignalsTreeFilter : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    AllSignalsTreeFilter(QTreeView* view, QObject* parent = nullptr);

    void SetFilter(const QString& text);
    QString Filter() const { return filter; }
    // Expansion memory, by source index. Persistent indexes become invalid
    // when the model is rebuilt, so a stale entry never reaches a freed node.
    void Expanded(const QModelIndex& proxyIndex);
    void Collapsed(const QModelIndex& proxyIndex);
    // Forgets every remembered item (the model is about to be rebuilt).
    void ForgetExpanded() { expanded.clear(); }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    bool Matches(const QModelIndex& sourceIndex) const;

    QTreeView* view;
    QString filter;
    QSet<QPersistentModelIndex> expanded;
};

class AllSignalsTree : public QTreeView
{
    Q_OBJECT
public:
    // The payload format of a drag of signal names.
    static const QString AddSignalsMime;

    explicit AllSignalsTree(QWidget* parent = nullptr);
    ~AllSignalsTree() override;

    // Takes every signal name of the database, in the file's order.
    void Reload(SdfIntf* sdf);
    // The same with names at hand (a database reads them the same way).
    void SetSignalNames(const QStringList& names);
    void SetFilter(const QString& text);
    // 0: tree of the levels named by "/", 1: flat list.
    void SetViewType(int type);
    void SetShortNames(bool value);
    // The signals below every selected item, in order, each once.
    QStringList SelectedSignalNames() const;

    AllSignalsTreeModel* SourceModel() const { return nameModel; }
    AllSignalsTreeFilter* Proxy() const { return proxy; }

Q_SIGNALS:
    void UserActionEvent(UserAction* action);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;

private:
    void Rebuild();
    void StartDrag(QMouseEvent* event);

    AllSignalsTreeModel* nameModel;
    AllSignalsTreeFilter* proxy;
    QStringList names;
    int viewType = 0;
    QPoint pressPosition;
    bool pressed = false;
};
