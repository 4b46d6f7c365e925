// The Remote Files page of the administration panel: the remote file
// browser under a title, without its Close button. Its unit commands leave
// through DcCmdSignal, which the panel forwards.
#pragma once

#include <QWidget>

class DcCmd;
class RemoteFileBrowserUi;

class AdminRemoteFileBrowser : public QWidget
{
    Q_OBJECT
public:
    explicit AdminRemoteFileBrowser(QWidget* parent = nullptr);

    RemoteFileBrowserUi* Browser() const { return browser; }

Q_SIGNALS:
    void DcCmdSignal(DcCmd* cmd);

private:
    RemoteFileBrowserUi* browser;
};
