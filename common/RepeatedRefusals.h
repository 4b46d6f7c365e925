// Keeps a log from taking a line per refusal when refusals come in floods
// (passwords guessed, calls of a stranger): the first refusal of a kind is
// written at once, those that follow within the window are counted and
// written as one line once the window has passed. Not thread-safe: its
// owner holds a lock of its own. Times are milliseconds of a steady clock.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

class RepeatedRefusals
{
public:
    // At most maxKinds kinds are told apart at a time; refusals of further
    // kinds are counted under the empty kind.
    explicit RepeatedRefusals(qint64 windowMs = 10000, int maxKinds = 1024);

    // Counts a refusal of the kind; true when it opens a window, and its own
    // line is to be written now.
    bool Refused(const QString& kind, qint64 nowMs);

    struct Count
    {
        QString kind;
        int refusals = 0;
    };
    // The refusals counted and not yet written of every window that has
    // passed by now (with everything, of every window), which are
    // forgotten.
    QList<Count> Due(qint64 nowMs, bool everything = false);

    qint64 WindowMs() const { return windowMs; }

private:
    struct Window
    {
        qint64 start = 0;
        int counted = 0;
    };
    QHash<QString, Window> windows;
    QList<Count> passed;
    qint64 windowMs;
    int maxKinds;
};
