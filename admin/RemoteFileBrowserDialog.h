// The main window's Browse Remote Files dialog: the remote file browser of
// the connected unit in a modal dialog, whose Close button closes it.
#pragma once

#include "common/ZarLog.h"

#include <QDialog>

class DcCmd;
class RemoteFileBrowserUi;

class RemoteFileBrowserDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RemoteFileBrowserDialog(QWidget* parent = nullptr);
    ~RemoteFileBrowserDialog() override;

    RemoteFileBrowserUi* Browser() const { return browser; }

Q_SIGNALS:
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);
    void DcCmdSignal(DcCmd* cmd);

public Q_SLOTS:
    void CloseReq();

private:
    RemoteFileBrowserUi* browser;
};
