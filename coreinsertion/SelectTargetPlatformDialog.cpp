#include "SelectTargetPlatformDialog.h"

#include "config/CfgDB.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SelectTargetPlatformDialog::SelectTargetPlatformDialog(CfgDB* project, QWidget* parent)
    : QDialog(parent), project(project)
{
    setObjectName(QStringLiteral("SelectTargetPlatformDialog"));
    setWindowTitle(QStringLiteral("Select Target Platform"));
    setModal(true);
    resize(400, 136);
    setMinimumWidth(400);

    platformComboBox = new QComboBox(this);
    platformComboBox->setObjectName(QStringLiteral("targetPlatform_comboBox"));
    for (int platform = CfgDB::PlatformZp1; platform <= CfgDB::PlatformDrune; ++platform)
        platformComboBox->addItem(TargetPlatformName(platform), platform);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Target platform"), platformComboBox);

    explanationLabel = new QLabel(this);
    explanationLabel->setObjectName(QStringLiteral("warning_label"));
    explanationLabel->setWordWrap(true);

    applyButton = new QPushButton(QStringLiteral("Apply"), this);
    applyButton->setObjectName(QStringLiteral("apply_pushButton"));
    applyButton->setDefault(true);
    auto* cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancel_pushButton"));
    cancelButton->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    buttons->addWidget(applyButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(explanationLabel);
    layout->addStretch(1);
    layout->addLayout(buttons);

    const int present = project ? project->TargetPlatform() : CfgDB::PlatformUndefined;
    if (present == CfgDB::PlatformUndefined)
        explanationLabel->setText(
            QStringLiteral("The target platform is not defined in the project file. The project file has probably "
                           "been created with a previous version on the Kernwell.\n\nBy default, the 'Drune' "
                           "platform was selected. If needed, change the selection to match your needs."));
    const bool known = present >= CfgDB::PlatformZp1 && present <= CfgDB::PlatformDrune;
    platformComboBox->setCurrentIndex(known ? present : int(CfgDB::PlatformDrune));

    adjustSize();

    connect(applyButton, &QPushButton::clicked, this, &SelectTargetPlatformDialog::on_apply_pushButton_clicked);
}

void SelectTargetPlatformDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void SelectTargetPlatformDialog::on_apply_pushButton_clicked()
{
    if (project)
        project->SetTargetPlatform(platformComboBox->currentIndex());
    accept();
}
