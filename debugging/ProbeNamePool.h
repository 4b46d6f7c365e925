// Rewrites the signal list of one data group from a list of wanted probes:
// the core-insertion page renumbers the default trigger and data probe
// names of every data group when the number of data-only probes of a
// capture unit changes, and hands each group's wanted list to a pool made
// for that group. A wanted probe whose name and width the dictionary
// already holds keeps that probe (and its id); others are added. GUI
// thread only, like the project records it edits.
#pragma once

#include <QString>
#include <QVector>

class CfgDBDataGroup;
class CfgDBProbesDictionary;

struct ProbeNameEntry
{
    QString name;
    int width = 0;         // bits
    bool trigger = false;  // the signal's Trigger flag
};

class ProbeNamePool
{
public:
    // Neither is owned.
    ProbeNamePool(CfgDBProbesDictionary* dictionary, CfgDBDataGroup* group);

    // The probes the group is to hold, in order; replaces any list given
    // before.
    void SetNames(QVector<ProbeNameEntry> wanted);
    // The group's signals become exactly the wanted probes, each with the
    // Data flag and the entry's Trigger flag; the group's width sums follow.
    // The probes the group used before stay in the dictionary.
    void Update();
    // The group's probes as they were before the last Update.
    const QVector<ProbeNameEntry>& Previous() const { return current; }

private:
    CfgDBProbesDictionary* dictionary;  // not owned
    CfgDBDataGroup* group;              // not owned
    QVector<ProbeNameEntry> wanted;
    QVector<ProbeNameEntry> current;
};
