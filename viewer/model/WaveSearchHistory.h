// What the find dialogs remember while they are closed, per configuration.
#pragma once

#include <QString>
#include <QStringList>

struct FindSignalState
{
    QStringList texts;  // earlier find-signal texts
    bool matchWholeWord = false;
    bool matchCase = true;
    bool wrapAround = true;
};

struct FindValueState
{
    QString text;
    bool matchWholeWord = true;
};

class WaveSearchHistory
{
public:
    FindSignalState FindSignal() const { return findSignal; }
    void SetFindSignalState(const FindSignalState& state) { findSignal = state; }
    FindValueState FindValue() const { return findValue; }
    void SetFindValueState(const FindValueState& state) { findValue = state; }

private:
    FindSignalState findSignal;
    FindValueState findValue;
};
