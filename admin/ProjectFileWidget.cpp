#include "ProjectFileWidget.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

ProjectFileWidget::ProjectFileWidget(bool selectable, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ProjectFileWidget"));
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    label = new QLabel(this);
    label->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    layout->addWidget(label);
    if (selectable) {
        selectButton = new QPushButton(QStringLiteral("select"), this);
        selectButton->setObjectName(QStringLiteral("select_pushButton"));
        layout->addWidget(selectButton);
        connect(selectButton, &QPushButton::clicked, this, &ProjectFileWidget::SelectClicked);
    }
}

ProjectFileWidget::~ProjectFileWidget() = default;

void ProjectFileWidget::SetFileName(const QString& fileName)
{
    label->setText(fileName);
    label->setToolTip(fileName);
}

QString ProjectFileWidget::FileName() const
{
    return label->text();
}

void ProjectFileWidget::SelectClicked()
{
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Open Project File"), label->text(),
                                                        QStringLiteral("Project files (*.dpf);;All files (*)"));
    if (chosen.isEmpty())
        return;
    SetFileName(chosen);
    Q_EMIT ProjectFileChanged(logicalUnitUuid, chosen);
}
