#include "LinkDiagnosticsDialog.h"

#include "unitclient/DcCfg.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

LinkDiagnosticsDialog::LinkDiagnosticsDialog(DcCfgList* units, DcCfgSession* session, const QList<Link>& links,
                                             const QList<qint32>& allowedSwings, qint32 currentSwingCode,
                                             QWidget* parent)
    : AdminDialog(QStringLiteral("Link Diagnostics"), parent),
      units(units),
      session(session),
      links(links),
      allowedSwings(allowedSwings),
      currentSwingCode(currentSwingCode)
{
    const QString sessionName = session && !session->name.isEmpty() ? session->name : QStringLiteral("-");
    auto* sessionLabel = new QLabel(QStringLiteral("Session: %1").arg(sessionName), this);
    sessionLabel->setObjectName(QStringLiteral("session_label"));
    Body()->addWidget(sessionLabel);

    const bool known = currentSwingCode >= 0 && currentSwingCode < allowedSwings.size();
    auto* swingLabel = new QLabel(
        known ? QStringLiteral("Transmitter swing: %1 mV").arg(allowedSwings.at(currentSwingCode))
              : QStringLiteral("Transmitter swing: -"),
        this);
    swingLabel->setObjectName(QStringLiteral("swing_label"));
    Body()->addWidget(swingLabel);

    Body()->addWidget(new QLabel(QStringLiteral("Links:"), this));
    auto* list = new QListWidget(this);
    list->setObjectName(QStringLiteral("links_listWidget"));
    for (const Link& link : links)
        list->addItem(QStringLiteral("Slot %1, connector %2").arg(link.first).arg(link.second));
    if (links.isEmpty())
        list->addItem(QStringLiteral("No link."));
    Body()->addWidget(list, 1);
}

LinkDiagnosticsDialog::~LinkDiagnosticsDialog() = default;
