// IBERT and eye scan of the links between a logical unit of the unit and the
// debug IP in the FPGA. It is given the session and the logical unit's links
// (slot and connector numbers), the transmitter swings the project's
// transceivers allow (millivolts, a value's position being its code) and the
// code in use.
#pragma once

#include "AdminDialog.h"

#include <QList>
#include <QPair>

class DcCfgSession;

class LinkDiagnosticsDialog : public AdminDialog
{
    Q_OBJECT
public:
    using Link = QPair<quint16, quint16>;  // slot, connector

    // Neither record is owned; both must outlive the dialog.
    LinkDiagnosticsDialog(DcCfgList* units, DcCfgSession* session, const QList<Link>& links,
                          const QList<qint32>& allowedSwings, qint32 currentSwingCode, QWidget* parent = nullptr);
    ~LinkDiagnosticsDialog() override;

    DcCfgSession* Session() const { return session; }
    QList<Link> Links() const { return links; }
    QList<qint32> AllowedSwings() const { return allowedSwings; }
    qint32 CurrentSwingCode() const { return currentSwingCode; }

private:
    DcCfgList* units;
    DcCfgSession* session;
    QList<Link> links;
    QList<qint32> allowedSwings;
    qint32 currentSwingCode;
};
