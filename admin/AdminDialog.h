// What the unit administration and link diagnostics dialogs share: they are
// modal, send their unit commands out through DcCmdSignal (the main window
// hands them to the unit interface) and report through Log. Each starts
// small, with the unit records it is given and a Close button; the views
// that administer units grow on this base.
#pragma once

#include "common/ZarLog.h"

#include <QDialog>

class DcCfgList;
class DcCmd;
class QListWidget;
class QVBoxLayout;

class AdminDialog : public QDialog
{
    Q_OBJECT
public:
    AdminDialog(const QString& title, QWidget* parent);
    ~AdminDialog() override;

Q_SIGNALS:
    void DcCmdSignal(DcCmd* cmd);
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

protected:
    QVBoxLayout* Body() const { return body; }
    // A caption and a list of the units the client knows (name and serial
    // number), "No Drune known." when there is none.
    QListWidget* AddUnitList(const QString& caption);
    static void FillUnitList(QListWidget* list, const DcCfgList* units);

private:
    QVBoxLayout* body;
};
