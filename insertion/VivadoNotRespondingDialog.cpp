#include "VivadoNotRespondingDialog.h"

#include "VivadoResumingLinkDialog.h"

#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

VivadoNotRespondingDialog::VivadoNotRespondingDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("VivadoNotRespondingDialog"));
    setWindowTitle(QStringLiteral("Vivado not Responding"));
    // No close button: the dialog ends through its buttons or the link
    // coming back.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    resize(448, 357);

    auto* layout = new QVBoxLayout(this);
    auto* titleRow = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon_label"));
    icon->setFixedSize(64, 64);
    icon->setScaledContents(true);
    icon->setPixmap(QPixmap(QStringLiteral(":/images/Status/Error.png")));
    titleRow->addWidget(icon);
    auto* title = new QLabel(QStringLiteral("Vivado is not responding."), this);
    title->setObjectName(QStringLiteral("title_label"));
    QFont titleFont = title->font();
    titleFont.setPointSize(16);
    title->setFont(titleFont);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    auto* infoBox = new QGroupBox(QStringLiteral("Detailed Information"), this);
    infoBox->setObjectName(QStringLiteral("info_groupBox"));
    auto* infoLayout = new QVBoxLayout(infoBox);
    auto* info = new QLabel(infoBox);
    info->setObjectName(QStringLiteral("info_label"));
    info->setTextFormat(Qt::RichText);
    info->setWordWrap(true);
    info->setText(QStringLiteral("Vivado is not responding. This can occur for following reasons:<ol>"
                                 "<li>Vivado is busy with a time consuming operation.</li>"
                                 "<li>The project in Vivado was closed, or Vivado was closed.</li>"
                                 "<li>A network issue occurred, or a firewall blocked the communication.</li></ol>"
                                 "Following actions can be taken:<ol>"
                                 "<li>Trying to resume link with Vivado.</li>"
                                 "<li>Confirm the link with Vivado has been aborted.</li></ol>"));
    infoLayout->addWidget(info);
    layout->addWidget(infoBox, 1);

    auto* actions = new QGroupBox(QStringLiteral("Actions"), this);
    actions->setObjectName(QStringLiteral("groupBox"));
    auto* actionsLayout = new QHBoxLayout(actions);
    auto* abortButton = new QPushButton(QStringLiteral("Abort Link"), actions);
    abortButton->setObjectName(QStringLiteral("linkAborted_pushButton"));
    auto* resumeButton = new QPushButton(QStringLiteral("Try to Resume"), actions);
    resumeButton->setObjectName(QStringLiteral("tryToResume_pushButton"));
    actionsLayout->addWidget(abortButton);
    actionsLayout->addWidget(resumeButton);
    layout->addWidget(actions);

    QMetaObject::connectSlotsByName(this);
}

VivadoNotRespondingDialog::~VivadoNotRespondingDialog() = default;

void VivadoNotRespondingDialog::VivadoConnected(bool connected)
{
    if (!connected)
        return;
    if (resuming)
        resuming->close();
    close();
}

void VivadoNotRespondingDialog::on_tryToResume_pushButton_clicked()
{
    resuming = new VivadoResumingLinkDialog;
    resuming->exec();
    linkAborted = resuming->Aborted();
    delete resuming;
    resuming = nullptr;
    // Otherwise the user may choose again (unless the link came back).
    if (linkAborted)
        close();
}

void VivadoNotRespondingDialog::on_linkAborted_pushButton_clicked()
{
    linkAborted = true;
    close();
}
