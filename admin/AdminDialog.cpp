#include "AdminDialog.h"

#include "unitclient/DcCfg.h"
#include "unitclient/DcCfgList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

AdminDialog::AdminDialog(const QString& title, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(title);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    body = new QVBoxLayout;
    layout->addLayout(body, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("close_pushButton"));
    close->setAutoDefault(false);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

AdminDialog::~AdminDialog() = default;

QListWidget* AdminDialog::AddUnitList(const QString& caption)
{
    body->addWidget(new QLabel(caption, this));
    auto* list = new QListWidget(this);
    list->setObjectName(QStringLiteral("units_listWidget"));
    body->addWidget(list, 1);
    return list;
}

void AdminDialog::FillUnitList(QListWidget* list, const DcCfgList* units)
{
    list->clear();
    if (units) {
        for (const DcCfgDrune* unit : units->Drunes()) {
            const QString name = unit->name.isEmpty() ? QStringLiteral("Drune") : unit->name;
            list->addItem(unit->serialNumber.isEmpty()
                              ? name
                              : QStringLiteral("%1 (serial number %2)").arg(name, unit->serialNumber));
        }
    }
    if (list->count() == 0)
        list->addItem(QStringLiteral("No Drune known."));
}
