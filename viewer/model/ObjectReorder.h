// Every structural edit of one viewer's wave configuration tree: moving and
// copying rows (cut, copy and paste, drag and drop), showing dropped
// signals, making a group of a selection, removing rows and reversing a
// selection. It also keeps the move list that a cut or copy fills and a
// paste consumes.
//
// Every edit ends the same way: the levels of the placed objects are set
// again from their parents and the display list is rebuilt. Storing the
// configuration and refreshing the views are the caller's business, and so
// is the locking: the caller holds the panel's refresh lock, so that no
// refresh walks a half-changed tree.
//
// Nothing is ever placed inside a bus: a target that is a bus member stands
// for its bus.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

class CfgObject;
class CfgObjectSet;
class GroupCfg;
class WavesCfg;

class ObjectReorder
{
public:
    explicit ObjectReorder(WavesCfg* cfg);

    // The objects of the next paste, with move true for a cut, false for a
    // copy.
    void SetMoveList(const QVector<CfgObject*>& objects, bool move);
    // The objects of the move list that still exist (a load or a removal
    // may have deleted some).
    QVector<CfgObject*> MoveList() const;
    bool MoveMode() const { return moveMode; }

    // The paste: moves (cut) or copies (copy) the move list next to the
    // target. A move leaves the placed objects in the move list, so a
    // second paste moves them again; a copy inserts new copies each time.
    void MoveTo(CfgObject* target, bool before);

    // Moves the objects next to the target (null: the end of the top level)
    // and keeps their ids, except waves that had a parent, which move as
    // copies; objects then holds what was placed. Groups that contain the
    // target stay where they are; objects inside another moved object move
    // with it.
    void MoveObjects(bool before, CfgObject* target, QVector<CfgObject*>& objects);
    // Inserts copies of the objects (a wave whose signal is hidden brings
    // the hidden wave back instead). Null target: the start of the top
    // level when before, else its end.
    void CopyTo(bool before, CfgObject* target, const QVector<CfgObject*>& objects);
    // Shows the signals of these names once more at the drop place: a copy
    // of the first wave of that name, or the hidden wave of that name;
    // unknown names are skipped.
    void DropSignals(bool before, CfgObject* target, const QStringList& names);
    // A new expanded group of that name just before the first selected
    // object, holding copies of the selected objects in their order. The
    // selected objects themselves stay: the caller removes them.
    GroupCfg* MakeGroup(const QString& name, const QVector<CfgObject*>& selected);
    // Takes the objects out of the tree. Waves go to the hidden waves when
    // hide is set and no other row shows their signal, else they are
    // deleted; groups and separators are deleted with everything inside. A
    // wave whose signal is hidden already stays; with dropHidden its hidden
    // twin is deleted.
    void RemoveObjects(QVector<CfgObject*> objects, bool hide, bool dropHidden);
    // Reverses the order of the selection: A, B, C, D becomes D, C, B, A,
    // gathered before the first one.
    void ReverseSelection(const QVector<CfgObject*>& selected);

    // Each object's level from its parent (0 without one), down its subtree.
    static void FixLevels(const QList<CfgObject*>& objects);

private:
    // Puts the prepared objects next to the target; moving decides where a
    // missing target with before set puts them (end, not start).
    void Place(bool before, CfgObject* target, const QList<CfgObject*>& objects, bool moving);
    // The objects without those that lie inside another one of them.
    static QVector<CfgObject*> TopMost(const QVector<CfgObject*>& objects);
    // Drops from the move list the objects and everything inside them.
    void ForgetFromMoveList(const CfgObjectSet& removed);

    WavesCfg* cfg;
    // Guarded: a reload replaces the whole tree behind the list's back.
    QVector<QPointer<CfgObject>> moveList;
    bool moveMode = true;
};
