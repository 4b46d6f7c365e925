#include "RemoteFileBrowserDialog.h"

#include <QLabel>
#include <QVBoxLayout>

RemoteFileBrowserDialog::RemoteFileBrowserDialog(QWidget* parent)
    : AdminDialog(QStringLiteral("Browse Remote Files"), parent)
{
    auto* label = new QLabel(QStringLiteral("Files in the storage of the connected Drune."), this);
    label->setObjectName(QStringLiteral("description_label"));
    Body()->addWidget(label);
    Body()->addStretch();
    resize(640, 420);
}

RemoteFileBrowserDialog::~RemoteFileBrowserDialog() = default;
