#include "ConfirmDruneConnection.h"

#include "common/ZarMsgBox.h"

#include <QCoreApplication>

qint32 ConfirmDruneConnection(QWidget* parent, const QHostAddress& address, const QString& user,
                              const DruneConnector& connect)
{
    // Without boxes a question answers Yes by itself: nobody confirmed.
    if (!ZarMsgBox::guiEnabled() || !connect)
        return -1;
    const QString text =
        QCoreApplication::translate("ConfirmDruneConnection",
                                    "The database is stored on the Drune at %1.\nConnect to it as user '%2'?")
            .arg(address.toString(), user);
    const auto answer = ZarMsgBox::question(
        parent, QCoreApplication::translate("ConfirmDruneConnection", "Connect to Drune"), text,
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return -1;
    return connect(address, user);
}
