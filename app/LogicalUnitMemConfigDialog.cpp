#include "LogicalUnitMemConfigDialog.h"

#include "admin/MemoryAllocationUi.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

LogicalUnitMemConfigDialog::LogicalUnitMemConfigDialog(QWidget* parent)
    : QDialog(parent), editor(new MemoryAllocationUi(this))
{
    setWindowTitle(QStringLiteral("Memory Allocation"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(editor);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel_pushButton"));
    cancel->setAutoDefault(false);
    auto* apply = new QPushButton(QStringLiteral("Apply"), this);
    apply->setObjectName(QStringLiteral("apply_pushButton"));
    apply->setAutoDefault(false);
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    connect(apply, &QPushButton::clicked, this, &LogicalUnitMemConfigDialog::Apply);

    resize(1000, 600);
}

LogicalUnitMemConfigDialog::~LogicalUnitMemConfigDialog()
{
    // The editor goes before the dialog's own parts are torn down.
    delete editor;
}

void LogicalUnitMemConfigDialog::Apply()
{
    applied = true;
    close();
}

QMap<int, quint32> LogicalUnitMemConfigDialog::MemoryConfig() const
{
    QMap<int, quint32> config;
    const MemoryAllocationEntries entries = editor->Entries();
    for (int i = 0; i < entries.size(); ++i)
        config.insert(i, entries.at(i).Size());
    return config;
}
