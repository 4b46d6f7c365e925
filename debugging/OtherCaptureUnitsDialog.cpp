#include "OtherCaptureUnitsDialog.h"

#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBEquation.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QWidget* CheckCell(bool checked)
{
    auto* cell = new QWidget;
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* box = new QCheckBox(cell);
    box->setChecked(checked);
    layout->addWidget(box);
    layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    return cell;
}

}  // namespace

OtherCaptureUnitsDialog::OtherCaptureUnitsDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("OtherCaptureUnitsDialog"));
    setWindowTitle(QStringLiteral("Triggers From Other Capture Units"));
    resize(650, 300);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    tableView = new QTableView(this);
    tableView->setObjectName(QStringLiteral("tableView"));
    layout->addWidget(tableView);
    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel_pushButton"));
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    done->setObjectName(QStringLiteral("done_pushButton"));
    buttons->addWidget(cancel);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(done);
    layout->addLayout(buttons);

    model = new QStandardItemModel(0, 4, this);
    model->setHorizontalHeaderLabels({QStringLiteral("CU"), QStringLiteral("Capture Unit Name"),
                                      QStringLiteral("Enable"), QStringLiteral("Invert"),
                                      QStringLiteral("Common Clock")});
    model->horizontalHeaderItem(NumberColumn)->setToolTip(QStringLiteral("Capture Unit"));
    tableView->setModel(model);
    const int widths[] = {30, 300, 90, 90, 90};
    for (int c = 0; c < 5; ++c)
        tableView->setColumnWidth(c, widths[c]);
    QMetaObject::connectSlotsByName(this);
}

QList<int> OtherCaptureUnitsDialog::ListedUnits() const
{
    QList<int> listed;
    const int count = units ? units->Count() : 0;
    for (int i = 0; i < count; ++i)
        if (i != ownIndex)
            listed.append(i);
    return listed;
}

void OtherCaptureUnitsDialog::Init(int own, CfgDBCaptureUnits* unitList, CfgDBEquationTerm* edited, int other)
{
    ownIndex = own;
    units = unitList;
    term = edited;
    otherEquation = other;
    Fill();
}

void OtherCaptureUnitsDialog::Fill()
{
    model->removeRows(0, model->rowCount());
    qint32 commonClock = 0;
    Q_EMIT GetOtherCaptureUnitsCommonClock(commonClock);
    const int enable = term ? term->CaptureUnitEnable() : 0;
    const int invert = term ? term->CaptureUnitInvert() : 0;
    for (int i : ListedUnits()) {
        const quint32 bit = i < 32 ? (quint32(1) << i) : 0;
        AddRow(i, quint32(enable) & bit, quint32(invert) & bit, quint32(commonClock) & bit);
    }
    tableView->resizeRowsToContents();
}

void OtherCaptureUnitsDialog::AddRow(int index, bool enable, bool invert, bool commonClock)
{
    const int row = model->rowCount();
    model->insertRow(row);
    auto* number = new QLabel(QString::number(index + 1));
    number->setAlignment(Qt::AlignCenter);
    tableView->setIndexWidget(model->index(row, NumberColumn), number);
    CfgDBCaptureUnit* unit = units->CaptureUnitAt(index);
    auto* name = new QLabel(unit ? unit->DisplayName() : QString());
    name->setContentsMargins(9, 0, 0, 0);
    tableView->setIndexWidget(model->index(row, NameColumn), name);
    tableView->setIndexWidget(model->index(row, EnableColumn), CheckCell(enable));
    tableView->setIndexWidget(model->index(row, InvertColumn), CheckCell(invert));
    tableView->setIndexWidget(model->index(row, CommonClockColumn), CheckCell(commonClock));
}

QCheckBox* OtherCaptureUnitsDialog::CheckBoxAt(int row, int column) const
{
    QWidget* cell = tableView->indexWidget(model->index(row, column));
    return cell ? cell->findChild<QCheckBox*>() : nullptr;
}

void OtherCaptureUnitsDialog::Save()
{
    quint32 enable = 0;
    quint32 invert = 0;
    quint32 commonClock = 0;
    const QList<int> listed = ListedUnits();
    for (int row = 0; row < listed.size() && row < model->rowCount(); ++row) {
        const int i = listed.at(row);
        if (i >= 32)
            continue;
        const quint32 bit = quint32(1) << i;
        if (CheckBoxAt(row, EnableColumn)->isChecked())
            enable |= bit;
        if (CheckBoxAt(row, InvertColumn)->isChecked())
            invert |= bit;
        if (CheckBoxAt(row, CommonClockColumn)->isChecked())
            commonClock |= bit;
    }
    if (term) {
        term->SetCaptureUnitEnable(int(enable));
        term->SetCaptureUnitInvert(int(invert));
    }
    Q_EMIT SetOtherCaptureUnitsCommonClock(qint32(commonClock));
}

void OtherCaptureUnitsDialog::on_cancel_pushButton_clicked()
{
    close();
}

void OtherCaptureUnitsDialog::on_done_pushButton_clicked()
{
    Save();
    close();
}
