// Opens the trigger view on a fixed list of thirteen triggers, so that the
// timelines, the table and their cross-highlighting can be looked at
// without a capture. It measures nothing: Run shows the dialog modally and
// Done follows once it is closed.
//
// Run must execute on the GUI thread (the wave panel's action handler moves
// the object there and queues Run). Close ends a running test as the user
// would; deleting the object while its dialog is open closes the dialog too,
// and Done is then not emitted.
#pragma once

#include <QObject>
#include <QPointer>

class TriggerDialog;
class TriggerTimestamps;

class TriggerTimingTest : public QObject
{
    Q_OBJECT
public:
    TriggerTimingTest();
    ~TriggerTimingTest() override;

    // The list Run shows.
    static void FillTestList(TriggerTimestamps& list);

Q_SIGNALS:
    // Once, after the dialog has been closed.
    void Done();

public Q_SLOTS:
    void Run();
    // Closes the dialog of a running test; nothing otherwise.
    void Close();

private:
    QPointer<TriggerDialog> dialog;
};
