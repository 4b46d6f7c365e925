// The busy cursor of one viewer while at least one of its long operations
// runs (opening, reloading or closing a database). Operations may overlap
// and may run on worker threads, so requests are counted: the first request
// shows the wait cursor, the last release restores the previous one.
//
// Each window has its own; the application's override cursor is a stack, so
// several viewers that are busy at once each push and pop once.
#pragma once

#include <QMutex>
#include <QObject>

class WaitCursor : public QObject
{
    Q_OBJECT
public:
    // Built on another thread, it moves itself to the GUI thread (give no
    // parent then): the cursor changes only there.
    explicit WaitCursor(QObject* parent = nullptr);
    // Restores the cursor when it is still shown.
    ~WaitCursor() override;

    // One more running operation; callable from any thread.
    void Request();
    // One operation fewer; a release without a request is ignored.
    void Release();

    // Whether an operation is running (the cursor is shown, or about to be
    // once the GUI thread's events run).
    bool Busy() const;

Q_SIGNALS:
    // Asks the GUI thread to bring the cursor in line with the count.
    void RequestWaitCursor();

private Q_SLOTS:
    void SetWaitCursor();

private:
    void CountChanged();

    mutable QMutex mutex;
    int requests = 0;
    bool shown = false;  // GUI thread only
};
