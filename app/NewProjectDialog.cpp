#include "NewProjectDialog.h"

#include "ui_NewProjectDialog.h"

#include "common/AppEdition.h"
#include "common/ZarMsgBox.h"
#include "config/CfgDB.h"
#include "common/ZarLineEdits.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

NewProjectDialog::NewProjectDialog(CfgDB* project, QWidget* parent)
    : QDialog(parent), ui(new Ui::NewProjectDialog), project(project)
{
    ui->setupUi(this);
    ZarRefuseUnwritableText(ui->projecName_lineEdit);
    ZarRefuseUnwritableText(ui->createIn_lineEdit);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    AddDescriptionPage({
        QStringLiteral("The Zarnith IP is configured and inserted in the target design netlist."),
        QStringLiteral("The target design must be loaded after synthesis in the FPGA vendor tool."),
        QStringLiteral("Zarnith Kernwell is used to select the nodes to be connected to the Zarnith IP."),
        QStringLiteral("Zarnith IP will be generated, synthesized and connected to the target netlist."),
        QStringLiteral("Implementation (place & route) and bitstream generation can optionally be started from "
                       "Zarnith Kernwell."),
    });
    AddDescriptionPage({
        QStringLiteral("The Zarnith IP is configured and synthesized based on the number of nodes to be connected "
                       "from the target FPGA design."),
        QStringLiteral("Zarnith IP is synthesized and provided as a netlist and a RTL component / module."),
        QStringLiteral("The target RTL code must be manually edited to insert and connect the Zarnith IP."),
    });

    // The list always holds the four platforms, in the order of their ids.
    for (int platform = CfgDB::PlatformZp1; platform <= CfgDB::PlatformDrune; ++platform)
        ui->targetPlatform_comboBox->addItem(TargetPlatformName(platform));
    ui->targetPlatform_comboBox->setCurrentIndex(CfgDB::PlatformZp2);

    ui->projectType_comboBox->addItem(QStringLiteral("Netlist IP insertion"));
    ui->projectType_comboBox->addItem(QStringLiteral("RTL IP insertion"));
    SetHint(ui->projectType_comboBox->currentIndex());

    ui->projecName_lineEdit->setText(QStringLiteral("new_project"));
    ui->createIn_lineEdit->setText(QDir::homePath());
    ui->projecName_lineEdit->setFocus();
    outcome = 1;
}

NewProjectDialog::~NewProjectDialog()
{
    delete ui;
}

void NewProjectDialog::AddDescriptionPage(const QStringList& paragraphs)
{
    auto* page = new QWidget(ui->stackedWidget);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    QString html;
    for (const QString& paragraph : paragraphs)
        html += QStringLiteral("<p>%1</p>").arg(paragraph.toHtmlEscaped());
    auto* label = new QLabel(html, page);
    label->setObjectName(QStringLiteral("description%1_label").arg(ui->stackedWidget->count()));
    label->setTextFormat(Qt::RichText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    layout->addWidget(label);
    ui->stackedWidget->addWidget(page);
}

void NewProjectDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FitDescriptions();
}

void NewProjectDialog::FitDescriptions()
{
    const int width = ui->stackedWidget->width();
    int height = 0;
    for (int i = 0; i < ui->stackedWidget->count(); ++i)
        height = qMax(height, ui->stackedWidget->widget(i)->heightForWidth(width));
    if (height > 0 && height != ui->stackedWidget->minimumHeight())
        ui->stackedWidget->setMinimumHeight(height);
}

QString NewProjectDialog::ProjectPath() const
{
    return QStringLiteral("%1/%2").arg(ui->createIn_lineEdit->text(), ui->projecName_lineEdit->text());
}

int NewProjectDialog::exec()
{
    QDialog::exec();
    return outcome;
}

void NewProjectDialog::SetHint(int index)
{
    ui->stackedWidget->setCurrentIndex(index);
}

void NewProjectDialog::on_projectType_comboBox_currentIndexChanged(int index)
{
    SetHint(index);
}

void NewProjectDialog::on_browse_pushButton_clicked()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Select Project Creation Folder"),
                                                             QDir::currentPath(), QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty())
        ui->createIn_lineEdit->setText(folder);
}

void NewProjectDialog::on_cancel_pushButton_clicked()
{
    outcome = 1;
    reject();
}

void NewProjectDialog::on_create_pushButton_clicked()
{
    const QString folder = ui->createIn_lineEdit->text();
    if (!QFileInfo(folder).isDir()) {
        ZarMsgBox::critical(this, QStringLiteral("Folder Does Not Exist"),
                            QStringLiteral("Folder \"%1\" does not exist.").arg(folder), QMessageBox::Ok);
        return;
    }

    // An empty name would create the hidden file ".dpf" in the folder.
    if (ui->projecName_lineEdit->text().trimmed().isEmpty()) {
        ZarMsgBox::critical(this, QStringLiteral("Project Name Missing"), QStringLiteral("Please enter a project name."),
                            QMessageBox::Ok);
        return;
    }

    // A name is a file name in the folder chosen: one with a folder in it
    // ("../p", "a/b") would be written elsewhere.
    const QString name = ui->projecName_lineEdit->text();
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
        ZarMsgBox::critical(this, QStringLiteral("Invalid Project Name"),
                            QStringLiteral("The project name \"%1\" holds a path separator. Enter a name without "
                                           "\"/\" and choose the folder under \"Create in\".")
                                .arg(name),
                            QMessageBox::Ok);
        return;
    }

    // Saving adds the extension the same way, so this is the file it writes.
    QString path = ProjectPath();
    if (path.length() < 4 || !path.endsWith(QLatin1String(".dpf")))
        path += QStringLiteral(".dpf");
    if (QFileInfo::exists(path)) {
        const auto answer = ZarMsgBox::question(
            this, QStringLiteral("File Already Exists"),
            QStringLiteral("File \"%1\" already exists.\nPress 'Yes' to continue, 'No' to cancel.").arg(path),
            QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
    }

    if (project) {
        project->SetVendorName(AppEdition::Vendor());
        project->SetTargetPlatform(ui->targetPlatform_comboBox->currentIndex());
        project->SetFlow(ui->projectType_comboBox->currentIndex());
    }
    outcome = 0;
    accept();
}
