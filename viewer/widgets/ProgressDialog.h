// The wave panel's busy dialog for long operations (loading a database
// whose configuration replays derived signals, bus edits): no cancel
// button, a busy bar until a percentage arrives, and shown only after
// 250 ms, so that short operations show nothing.
#pragma once

#include <QProgressDialog>

class QProgressBar;

class ProgressDialog : public QProgressDialog
{
    Q_OBJECT
public:
    static constexpr int ShowDelayMs = 250;

    ProgressDialog(const QString& text, QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // -1: busy bar; else per cent.
    void SetProgress(qint8 progress);

private:
    QProgressBar* bar;
};
