#include "EcoTasksDialog.h"

#include "EcoItems.h"
#include "EcoOperation.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

EcoTasksDialog::EcoTasksDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EcoTasksDialog"));
    setWindowTitle(QStringLiteral("Pending ECO Tasks"));
    resize(900, 650);

    groupBox = new QGroupBox(QStringLiteral("Pending ECO tasks"), this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    textEdit = new QTextEdit(groupBox);
    textEdit->setObjectName(QStringLiteral("textEdit"));
    textEdit->setReadOnly(true);
    textEdit->setFocusPolicy(Qt::NoFocus);
    auto* groupLayout = new QVBoxLayout(groupBox);
    groupLayout->addWidget(textEdit);

    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancel_pushButton"));
    applyButton = new QPushButton(QStringLiteral("Apply"), this);
    applyButton->setObjectName(QStringLiteral("apply_pushButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    buttons->addWidget(applyButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(groupBox);
    layout->addLayout(buttons);

    setTabOrder(applyButton, cancelButton);
    setTabOrder(cancelButton, textEdit);

    document = new QTextDocument(textEdit);
    textEdit->setDocument(document);
    cursor = new QTextCursor(document);

    QMetaObject::connectSlotsByName(this);
}

EcoTasksDialog::~EcoTasksDialog()
{
    delete cursor;
}

void EcoTasksDialog::on_cancel_pushButton_clicked()
{
    close();
}

void EcoTasksDialog::on_apply_pushButton_clicked()
{
    applied = true;
    close();
}

QString EcoTasksDialog::Text() const
{
    return document->toPlainText();
}

void EcoTasksDialog::AddLine(const QString& text, int margin, int pointSizeIncrease)
{
    QTextBlockFormat block;
    block.setLeftMargin(margin);
    cursor->insertBlock(block);
    QTextCharFormat format;
    QFont font = QApplication::font();
    font.setPointSize(font.pointSize() + pointSizeIncrease);
    format.setFont(font);
    cursor->setCharFormat(format);
    cursor->insertText(text);
}

void EcoTasksDialog::WriteTasks(const EcoPendingTasks& tasks, const EcoItemTree& tree)
{
    if (!tasks.HasWork()) {
        AddLine(QStringLiteral("No pending ECO tasks."), 0, 0);
        return;
    }
    for (int cu = 0; cu < tasks.Count(); ++cu) {
        if (!tasks.CaptureUnitHasWork(cu))
            continue;
        const EcoItemCaptureUnit* unit = tree.CaptureUnitAt(cu);
        AddLine(QStringLiteral("Capture Unit %1 (%2)").arg(cu + 1).arg(unit ? unit->Name() : QString()), 0, 4);
        AddLine(QString(), 0, 0);
        const QList<EcoDataGroupTask*>& groups = tasks.CaptureUnit(cu);
        for (int dg = 0; dg < groups.size(); ++dg) {
            const EcoDataGroupTask* task = groups.at(dg);
            if (!task->IsPending())
                continue;
            const EcoItemDataGroup* group = unit ? unit->DataGroupAt(dg) : nullptr;
            AddLine(QStringLiteral("Data Group %1 (%2)").arg(dg + 1).arg(group ? group->Name() : QString()), 50, 2);
            const struct
            {
                const char* heading;
                const QList<EcoItemProbe*>& probes;
            } parts[] = {{"Disconnect probes:", task->disconnect}, {"Connect probes:", task->connect}};
            for (const auto& part : parts) {
                if (part.probes.isEmpty())
                    continue;
                AddLine(QString::fromLatin1(part.heading), 100, 0);
                for (const EcoItemProbe* probe : part.probes)
                    AddLine(probe->Name(), 150, 0);
                AddLine(QString(), 150, 0);
            }
        }
    }
}

void EcoTasksDialog::ShowTasks(const EcoPendingTasks& tasks, const EcoItemTree& tree)
{
    WriteTasks(tasks, tree);
    exec();
}
