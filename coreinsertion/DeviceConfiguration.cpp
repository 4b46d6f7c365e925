#include "DeviceConfiguration.h"
#include "common/ZarLineEdits.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

DeviceConfiguration::DeviceConfiguration(const QString& name, QWidget* parent)
    : QWidget(parent),
      probeName(name),
      hexValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[a-fA-F0-9]*"))))
{
    BuildForm();
    probeNameLabel->setText(probeName);
    for (QLineEdit* field : {golden.revision, golden.build, application.revision, application.build})
        field->setValidator(hexValidator);
    QMetaObject::connectSlotsByName(this);
}

DeviceConfiguration::~DeviceConfiguration()
{
    // The fields go with the form first; the shared validator is the page's.
    for (QLineEdit* field : {golden.revision, golden.build, application.revision, application.build})
        field->setValidator(nullptr);
    delete hexValidator;
}

void DeviceConfiguration::BuildForm()
{
    setObjectName(QStringLiteral("DeviceConfiguration"));
    setWindowTitle(QStringLiteral("Form"));
    resize(648, 377);
    QVBoxLayout* outer = new QVBoxLayout(this);
    QHBoxLayout* top = new QHBoxLayout;
    probeNameLabel = new QLabel(this);
    probeNameLabel->setObjectName(QStringLiteral("probeName_label"));
    QFont font = probeNameLabel->font();
    font.setPointSize(12);
    probeNameLabel->setFont(font);
    top->addStretch();
    top->addWidget(probeNameLabel);
    top->addStretch();
    outer->addLayout(top);
    QFrame* line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    outer->addWidget(line);

    QHBoxLayout* images = new QHBoxLayout;
    golden = BuildImageBox(QStringLiteral("golden"), QStringLiteral("Golden Image"), QStringLiteral("goldenImage_groupBox"),
                           true);
    application = BuildImageBox(QStringLiteral("application"), QStringLiteral("Application Image"),
                                QStringLiteral("applicationImage_groupBox"), true);
    images->addWidget(golden.box);
    images->addWidget(application.box);
    outer->addLayout(images);
    parameters = BuildImageBox(QStringLiteral("parameters"), QStringLiteral("Parameters"),
                               QStringLiteral("parametes_groupBox"), false);
    outer->addWidget(parameters.box);
    outer->addStretch();
}

DeviceConfiguration::ImageRows DeviceConfiguration::BuildImageBox(const QString& prefix, const QString& title,
                                                                 const QString& boxName, bool fpgaImage)
{
    ImageRows rows;
    rows.box = new QGroupBox(title, this);
    rows.box->setObjectName(boxName);
    rows.box->setCheckable(true);
    QFormLayout* form = new QFormLayout(rows.box);
    auto edit = [&](const QString& suffix) {
        QLineEdit* field = new QLineEdit(rows.box);
        field->setObjectName(prefix + suffix);
        ZarRefuseUnwritableText(field);
        return field;
    };
    auto check = [&](const QString& suffix) {
        QCheckBox* box = new QCheckBox(rows.box);
        box->setObjectName(prefix + suffix);
        return box;
    };
    if (fpgaImage) {
        rows.revision = edit(QStringLiteral("FpgaRevision_lineEdit"));
        form->addRow(QStringLiteral("FPGA revision (hex)"), rows.revision);
        rows.build = edit(QStringLiteral("FpgaBuild_lineEdit"));
        form->addRow(QStringLiteral("FPGA build (hex)"), rows.build);
    }
    QWidget* fileRow = new QWidget(rows.box);
    QHBoxLayout* fileLayout = new QHBoxLayout(fileRow);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    rows.file = edit(QStringLiteral("ImageFile_lineEdit"));
    rows.file->setParent(fileRow);
    QPushButton* browse = new QPushButton(QStringLiteral("..."), fileRow);
    browse->setObjectName(prefix + QStringLiteral("ImageFile_pushButton"));
    browse->setMaximumWidth(20);
    fileLayout->addWidget(rows.file);
    fileLayout->addWidget(browse);
    form->addRow(QStringLiteral("Image file"), fileRow);
    if (fpgaImage) {
        rows.allowDowngrade = check(QStringLiteral("AllowDowngrade_checkBox"));
        form->addRow(QStringLiteral("Allow downgrade"), rows.allowDowngrade);
        rows.forceUpdate = check(QStringLiteral("ForceUpdate_checkBox"));
        form->addRow(QStringLiteral("Force update"), rows.forceUpdate);
    }
    rows.eraseOnly = check(QStringLiteral("EraseOnly_checkBox"));
    form->addRow(QStringLiteral("Erase only"), rows.eraseOnly);
    return rows;
}

void DeviceConfiguration::SetHex(QLineEdit* field, unsigned int value)
{
    field->setText(QString::number(value, 16));
}

unsigned int DeviceConfiguration::Hex(const QLineEdit* field)
{
    bool ok = false;
    const unsigned int value = field->text().toUInt(&ok, 16);
    return ok ? value : 0;
}

void DeviceConfiguration::PickFile(QLineEdit* field, const QString& title, const QString& filter)
{
    const QString chosen = fileChooser ? fileChooser(title, filter, field->text())
                                       : QFileDialog::getOpenFileName(this, title, field->text(), filter);
    if (chosen.isEmpty())
        return;
    field->setText(chosen);
    field->setToolTip(chosen);
}

void DeviceConfiguration::on_goldenImageFile_pushButton_clicked()
{
    PickFile(golden.file, QStringLiteral("Select Golden Image File"), QStringLiteral("Firmware image file (*.bit)"));
}

void DeviceConfiguration::on_applicationImageFile_pushButton_clicked()
{
    PickFile(application.file, QStringLiteral("Select Application Image File"),
             QStringLiteral("Firmware image file (*.bit)"));
}

void DeviceConfiguration::on_parametersImageFile_pushButton_clicked()
{
    PickFile(parameters.file, QStringLiteral("Select Parameters File"), QStringLiteral("Parameters file (*.bin)"));
}

void DeviceConfiguration::SetGoldenImageEnabled(bool enabled) { golden.box->setChecked(enabled); }
void DeviceConfiguration::SetGoldenFpgaRevision(unsigned int revision) { SetHex(golden.revision, revision); }
void DeviceConfiguration::SetGoldenFpgaBuild(unsigned int build) { SetHex(golden.build, build); }
void DeviceConfiguration::SetGoldenImageFile(const QString& file) { golden.file->setText(file); }
void DeviceConfiguration::SetGoldenAllowDowngrade(bool allow) { golden.allowDowngrade->setChecked(allow); }
void DeviceConfiguration::SetGoldenForceUpdate(bool force) { golden.forceUpdate->setChecked(force); }
void DeviceConfiguration::SetGoldenEraseOnly(bool eraseOnly) { golden.eraseOnly->setChecked(eraseOnly); }
void DeviceConfiguration::SetApplicationImageEnabled(bool enabled) { application.box->setChecked(enabled); }
void DeviceConfiguration::SetApplicationFpgaRevision(unsigned int revision) { SetHex(application.revision, revision); }
void DeviceConfiguration::SetApplicationFpgaBuild(unsigned int build) { SetHex(application.build, build); }
void DeviceConfiguration::SetApplicationImageFile(const QString& file) { application.file->setText(file); }
void DeviceConfiguration::SetApplicationAllowDowngrade(bool allow) { application.allowDowngrade->setChecked(allow); }
void DeviceConfiguration::SetApplicationForceUpdate(bool force) { application.forceUpdate->setChecked(force); }
void DeviceConfiguration::SetApplicationEraseOnly(bool eraseOnly) { application.eraseOnly->setChecked(eraseOnly); }
void DeviceConfiguration::SetParametersImageEnabled(bool enabled) { parameters.box->setChecked(enabled); }
void DeviceConfiguration::SetParametersImageFile(const QString& file) { parameters.file->setText(file); }
void DeviceConfiguration::SetParametersEraseOnly(bool eraseOnly) { parameters.eraseOnly->setChecked(eraseOnly); }

bool DeviceConfiguration::GoldenImageEnabled() const { return golden.box->isChecked(); }
unsigned int DeviceConfiguration::GoldenFpgaRevision() const { return Hex(golden.revision); }
unsigned int DeviceConfiguration::GoldenFpgaBuild() const { return Hex(golden.build); }
QString DeviceConfiguration::GoldenImageFile() const { return golden.file->text(); }
bool DeviceConfiguration::GoldenAllowDowngrade() const { return golden.allowDowngrade->isChecked(); }
bool DeviceConfiguration::GoldenForceUpdate() const { return golden.forceUpdate->isChecked(); }
bool DeviceConfiguration::ApplicationImageEnabled() const { return application.box->isChecked(); }
unsigned int DeviceConfiguration::ApplicationFpgaRevision() const { return Hex(application.revision); }
unsigned int DeviceConfiguration::ApplicationFpgaBuild() const { return Hex(application.build); }
QString DeviceConfiguration::ApplicationImageFile() const { return application.file->text(); }
bool DeviceConfiguration::ApplicationAllowDowngrade() const { return application.allowDowngrade->isChecked(); }
bool DeviceConfiguration::ApplicationForceUpdate() const { return application.forceUpdate->isChecked(); }
