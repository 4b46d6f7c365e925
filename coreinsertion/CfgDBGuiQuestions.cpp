#include "CfgDBGuiQuestions.h"

#include "SelectTargetPlatformDialog.h"

#include "common/ZarMsgBox.h"

#include <QApplication>

void CfgDBGuiQuestions::Install()
{
    static CfgDBGuiQuestions instance;
    CfgDB::SetQuestions(&instance);
}

bool CfgDBGuiQuestions::CanAsk() const
{
    return ZarMsgBox::guiEnabled() && qobject_cast<QApplication*>(QCoreApplication::instance());
}

void CfgDBGuiQuestions::SelectTargetPlatform(CfgDB& project)
{
    SelectTargetPlatformDialog dialog(&project, QApplication::activeWindow());
    dialog.exec();
}

QString CfgDBGuiQuestions::EdaToolPathQuestion(const QString& projectPath, const QString& settingPath)
{
    const QString present = settingPath.isEmpty() ? QStringLiteral("none") : QStringLiteral("\"%1\"").arg(settingPath);
    return QStringLiteral("The project file names the Vivado installation\n\"%1\"\n(in use now: %2).\n\n"
                          "Use the project's Vivado installation from now on?")
        .arg(projectPath, present);
}

bool CfgDBGuiQuestions::ReplaceEdaToolPath(const QString& projectPath, const QString& settingPath)
{
    // With boxes off a question answers Yes by itself: never let that
    // change the setting.
    if (!CanAsk())
        return false;
    return ZarMsgBox::question(QApplication::activeWindow(), QStringLiteral("Vivado Installation"),
                               EdaToolPathQuestion(projectPath, settingPath),
                               ZarMsgBox::Buttons(QMessageBox::Yes | QMessageBox::No),
                               QMessageBox::No) == QMessageBox::Yes;
}
