// The text pane in which log lines appear (the main window's log and the log
// panes of the insertion run, unit administration and the other programs).
// Lines that ask for it also raise a message box, parented to the widget's
// parent.
#pragma once

#include "ZarLog.h"

#include <QPlainTextEdit>

class ZarLogWidget : public QPlainTextEdit, public ZarLog
{
    Q_OBJECT
public:
    explicit ZarLogWidget(QWidget* parent = nullptr);
    ~ZarLogWidget() override;

    void WriteLine(const QString& htmlLine) override;

public Q_SLOTS:
    // With boxes switched off a box line is left to the message box, which
    // sends it back as its own Log line, so it reaches the log once.
    void Log(const QString& text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false) override;
    void ShowContextMenu(const QPoint& position);
    void ClearAll();
};
