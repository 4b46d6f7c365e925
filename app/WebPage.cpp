#include "WebPage.h"

#include "common/UserFeedback.h"
#include "common/ZarLog.h"

#include <QDesktopServices>
#include <QUrl>

bool OpenWebPage(const QString& address)
{
    if (QDesktopServices::openUrl(QUrl(address)))
        return true;
    Q_EMIT UserFeedback::Instance()->ShowLogMessage(
        QStringLiteral("No web browser could be started to show %1; please open that address by hand.").arg(address),
        uint(ZarLog::Warning));
    return false;
}
