#include "SmallWaveDialogs.h"

#include "viewer/model/CfgObject.h"
#include "viewer/model/ObjectReorder.h"
#include "viewer/model/WavesCfg.h"

#include "common/ZarGuiRequest.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>

GoToSampleDialog::GoToSampleDialog(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("Go To Sample"));
    resize(300, 124);
    setMinimumWidth(300);
    auto* label = new QLabel(tr("Sample number:"), this);
    label->setObjectName(QStringLiteral("sampleNumber_label"));
    sampleEdit = new QLineEdit(this);
    sampleEdit->setObjectName(QStringLiteral("sampleNumber_lineEdit"));
    auto* maximumTitle = new QLabel(tr("Maximum value : "), this);
    maximumTitle->setObjectName(QStringLiteral("maximumValueLabel_label"));
    maximumLabel = new QLabel(QStringLiteral("-"), this);
    maximumLabel->setObjectName(QStringLiteral("maximumValue_label"));
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("ok_pushButton"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel_pushButton"));
    cancel->setAutoDefault(false);

    auto* maximumRow = new QHBoxLayout;
    maximumRow->addWidget(maximumTitle);
    maximumRow->addWidget(maximumLabel);
    maximumRow->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* top = new QVBoxLayout(this);
    top->addWidget(label);
    top->addWidget(sampleEdit);
    top->addLayout(maximumRow);
    top->addLayout(buttons);
    setTabOrder(sampleEdit, ok);
    setTabOrder(ok, cancel);
    QMetaObject::connectSlotsByName(this);
}

quint64 GoToSampleDialog::Value() const
{
    return sampleEdit->text().toULongLong();
}

int GoToSampleDialog::exec()
{
    if (currentSample >= 0) {
        const QSignalBlocker blocker(sampleEdit);
        sampleEdit->setText(QString::number(currentSample));
    }
    if (maximumSample >= 0) {
        maximumLabel->setText(QString::number(maximumSample));
        sampleEdit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), sampleEdit));
    }
    return QDialog::exec();
}

void GoToSampleDialog::on_sampleNumber_lineEdit_textChanged(const QString& text)
{
    bool ok = false;
    const quint64 value = text.toULongLong(&ok);
    if (ok && (maximumSample < 0 || value <= quint64(maximumSample)) && value <= quint64(INT64_MAX)) {
        currentSample = qint64(value);
        return;
    }
    // Back to the last good number, the cursor where it was.
    const int cursor = sampleEdit->cursorPosition();
    const QSignalBlocker blocker(sampleEdit);
    sampleEdit->setText(currentSample >= 0 ? QString::number(currentSample) : QString());
    sampleEdit->setCursorPosition(qMin(cursor, sampleEdit->text().size()));
}

void GoToSampleDialog::on_ok_pushButton_clicked()
{
    accepted = true;
    close();
}

void GoToSampleDialog::on_cancel_pushButton_clicked()
{
    close();
}

// ---------------------------------------------------------------------------

RenameDialog::RenameDialog(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(QStringLiteral("Dialog"));
    resize(318, 102);
    label = new QLabel(QStringLiteral("TextLabel"), this);
    label->setObjectName(QStringLiteral("label"));
    lineEdit = new QLineEdit(this);
    lineEdit->setObjectName(QStringLiteral("lineEdit"));
    actionButton = new QPushButton(QStringLiteral("Action"), this);
    actionButton->setObjectName(QStringLiteral("action_pushButton"));
    actionButton->setAutoDefault(false);
    actionButton->hide();
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->setObjectName(QStringLiteral("buttonBox"));
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addWidget(actionButton);
    row->addWidget(box, 1);
    auto* top = new QVBoxLayout(this);
    top->setSizeConstraint(QLayout::SetMinimumSize);
    top->addWidget(label);
    top->addWidget(lineEdit);
    top->addLayout(row);
    QMetaObject::connectSlotsByName(this);
}

void RenameDialog::SetLabelText(const QString& text)
{
    label->setText(text);
}

void RenameDialog::SetText(const QString& text)
{
    lineEdit->setText(text);
}

QString RenameDialog::Text() const
{
    return lineEdit->text();
}

void RenameDialog::SetActionText(const QString& text)
{
    actionButton->setText(text);
    actionButton->show();
}

int RenameDialog::exec()
{
    const QSize hint = sizeHint();
    resize(hint.width() * 3 / 2, hint.height());
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("MainWindow") && widget->isVisible()) {
            move(widget->geometry().center() - rect().center());
            break;
        }
    }
    return QDialog::exec();
}

void RenameDialog::on_action_pushButton_clicked()
{
    action = true;
    close();
}

// ---------------------------------------------------------------------------

QString AskNameOnGuiThread(QObject* context, const QString& title, const QString& label, bool wide)
{
    QString name;
    ZarGuiRequest::Run(context, [&] {
        QInputDialog dialog;
        if (wide) {
            dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint);
            dialog.resize(500, dialog.height());
        }
        dialog.setWindowTitle(title);
        dialog.setLabelText(label);
        dialog.setInputMode(QInputDialog::TextInput);
        // A cancelled prompt gives an empty name.
        if (dialog.exec() == QDialog::Accepted)
            name = dialog.textValue();
    });
    return name;
}

GroupMake::GroupMake(WavesCfg* cfg, ObjectReorder* reorder, WaveNamePrompt prompt)
    : cfg(cfg), reorder(reorder), prompt(std::move(prompt))
{
    if (!this->prompt)
        this->prompt = [](const QString& title, const QString& label) {
            return AskNameOnGuiThread(nullptr, title, label, false);
        };
}

int GroupMake::MakeGroup()
{
    const QVector<CfgObject*> selected = cfg->SelectedObjects();
    if (selected.isEmpty())
        return -1;
    const QString name = prompt(QObject::tr("Make Group"), QObject::tr("Please enter a group name:"));
    reorder->MakeGroup(name, selected);
    reorder->RemoveObjects(selected, false, false);
    return 0;
}

int GroupMake::SplitGroup()
{
    const QVector<CfgObject*> selected = cfg->SelectedObjects();
    if (selected.isEmpty() || selected.first()->Type() != CfgObject::Group)
        return -1;
    CfgObject* group = selected.first();
    const QList<CfgObject*>& children = group->Children();
    reorder->SetMoveList(QVector<CfgObject*>(children.begin(), children.end()), true);
    reorder->MoveTo(group, true);
    reorder->RemoveObjects({group}, false, false);
    return 0;
}

SeparatorAdd::SeparatorAdd(WavesCfg* cfg, ObjectReorder* reorder, WaveNamePrompt prompt)
    : cfg(cfg), reorder(reorder), prompt(std::move(prompt))
{
    if (!this->prompt)
        this->prompt = [](const QString& title, const QString& label) {
            return AskNameOnGuiThread(nullptr, title, label, true);
        };
}

int SeparatorAdd::AddSeparator()
{
    const QVector<CfgObject*> selected = cfg->SelectedObjects();
    if (selected.isEmpty())
        return -1;
    const QString name = prompt(QObject::tr("Add Separator"), QObject::tr("Please enter a separator name:"));
    if (name.isEmpty())
        return 0;
    auto* separator = new SeparatorCfg(&cfg->Shared());
    separator->SetType(CfgObject::Separator);
    separator->SetId(separator->NextId());
    separator->SetLevel(0);
    separator->SetName(name);
    reorder->SetMoveList({separator}, true);
    reorder->MoveTo(selected.first(), false);
    cfg->UpdateTextWidths();
    return 0;
}
