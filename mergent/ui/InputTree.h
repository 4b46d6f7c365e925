// The signal tree of one input tab: the signals of its raw capture, each
// bus with its bits below it. The user picks signals for the output here,
// by the context menu "Add Selected Signals" or by dragging them onto the
// output page; both hand over a SignalSelection with the file's identity.
#pragma once

#include "mergent/SignalSelection.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QPoint>
#include <QTreeView>

struct RawSignalItem;
class MgCmd;

// The header of the signal lists of both sides: "Signal Name", "Width" and
// the third column's title, every section centred.
QVariant SignalListHeader(int section, Qt::Orientation orientation, int role, const QString& thirdColumn);

// Shows the items of a raw data information, which keeps them: the model
// only borrows the top-level signals.
class InputTreeModel : public QAbstractItemModel
{
public:
    explicit InputTreeModel(const QList<RawSignalItem*>& topLevel, QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    static const RawSignalItem* ItemOf(const QModelIndex& index);

private:
    QList<RawSignalItem*> topLevel;
};

class InputTree : public QTreeView
{
    Q_OBJECT
public:
    // The drag payload's format; its text part is what the output page's
    // drop area accepts.
    static const char* const MimeFormat;
    static const char* const MimeText;

    explicit InputTree(QWidget* parent = nullptr);

    void SetFileId(qint32 id) { fileId = id; }
    void SetFilePath(const QString& path) { filePath = path; }
    QString FilePath() const { return filePath; }
    void SetColour(const QColor& c) { colour = c; }
    void SetPrefix(bool on) { prefix = on; }
    void SetLabel(const QString& text) { label = text; }

    // Every top-level signal (nothing without a model).
    void SelectionOfAll(SignalSelection& selection) const;
    // The selected rows (signals or single bits), as the selection model
    // gives them.
    void SelectionOfSelected(SignalSelection& selection) const;
    // The bytes a drag of the selection carries.
    static QByteArray Payload(const SignalSelection& selection);

public Q_SLOTS:
    void ShowContextMenu(const QPoint& pos);
    // Sends the selected rows with MgCmdAddSignals; nothing when none is
    // selected.
    void AddSelectedSignals();

Q_SIGNALS:
    void Cmd(MgCmd* cmd);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Describe(SignalSelection& selection) const;

    qint32 fileId = 0;
    QString filePath;
    QColor colour;
    bool prefix = false;
    QString label;
    QPoint dragStart;
};
