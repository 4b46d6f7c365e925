// The output signal list of the configuration page: a flat list of
// OutputSignalItem under a root, shown by OutputTree over OutputTreeModel.
// Signals come in from the input tabs (AddSignals) and leave by the tree's
// remove actions or by the input side's commands (Handle).
#pragma once

#include <QAbstractItemModel>
#include <QByteArray>
#include <QColor>
#include <QSet>
#include <QTreeView>
#include <QValidator>

class MgCmd;
class SignalSelection;

class OutputSignalItem
{
public:
    OutputSignalItem() = default;
    OutputSignalItem(const OutputSignalItem&) = delete;
    OutputSignalItem& operator=(const OutputSignalItem&) = delete;
    ~OutputSignalItem() { qDeleteAll(children); }

    // "<prefix>/<name>" with the prefix on, else the name.
    QString DisplayName() const;

    qint32 sourceId = -1;
    QString name;
    qint32 width = 0;
    qint32 offset = 0;
    QString sourceFile;
    bool found = true;
    QList<OutputSignalItem*> children;  // owned
    QColor colour;
    bool prefixOn = false;
    QString prefix;
    OutputSignalItem* parent = nullptr;
};

class OutputTreeModel : public QAbstractItemModel
{
public:
    // The root stays the caller's.
    explicit OutputTreeModel(OutputSignalItem* root, QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Colours, prefixes and removals asked by the input side and the tree.
    bool Handle(MgCmd* cmd);
    // Appends the selection's signals not listed yet, then sorts by source
    // id and offset.
    void AddSignals(const SignalSelection& selection);
    // Replaces the list by items (taken over), sorted.
    void SetSignals(const QList<OutputSignalItem*>& items);
    void SetShortSourcePath(bool on);
    const QList<OutputSignalItem*>& Items() const;

    // SHA-256 over name, width, offset and source file: the source id does
    // not count, so one signal of one file is listed once.
    static QByteArray SignalKey(const OutputSignalItem& item);

private:
    void Sort();

    OutputSignalItem* root;
    QSet<QByteArray> keys;
    bool shortSourcePath = true;
};

class OutputTree : public QTreeView
{
    Q_OBJECT
public:
    explicit OutputTree(QWidget* parent = nullptr);
    ~OutputTree() override;

    OutputTreeModel* Model() const { return outputModel; }
    // One MgCmdRemoveSignals per source of the selected signals.
    void RemoveSelected();
    void RemoveAll();

public Q_SLOTS:
    void ShowContextMenu(const QPoint& pos);

Q_SIGNALS:
    void Cmd(MgCmd* cmd);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Emit(MgCmd* cmd);

    OutputSignalItem* root;
    OutputTreeModel* outputModel;
};

// Accepts decimal numbers from bottom to top (64-bit).
class QLongLongValidator : public QValidator
{
public:
    QLongLongValidator(qint64 bottom, qint64 top, QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;

private:
    qint64 bottom;
    qint64 top;
};
