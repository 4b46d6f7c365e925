#include "VivadoResumingLinkDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QPushButton>

// Q_INIT_RESOURCE must stand outside any namespace.
static void InitInsertionResources()
{
    Q_INIT_RESOURCE(InsertionResources);
}

VivadoResumingLinkDialog::VivadoResumingLinkDialog(QWidget* parent) : QDialog(parent)
{
    InitInsertionResources();
    setObjectName(QStringLiteral("VivadoResumingLinkDialog"));
    setWindowTitle(QStringLiteral("Trying to Resume Link..."));
    // No close button: the dialog ends through Abort or the link coming back.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    resize(260, 27);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    auto* movieLabel = new QLabel(this);
    movieLabel->setObjectName(QStringLiteral("movie_label"));
    movieLabel->setMaximumSize(64, 64);
    movieLabel->setScaledContents(true);
    auto* movie = new QMovie(QStringLiteral(":/images/Animated Gifs/loader_transparent.gif"), QByteArray(), this);
    movieLabel->setMovie(movie);
    movie->start();
    layout->addWidget(movieLabel);
    layout->addStretch(1);
    auto* abortButton = new QPushButton(QStringLiteral("Abort"), this);
    abortButton->setObjectName(QStringLiteral("abort_pushButton"));
    layout->addWidget(abortButton);
    layout->addStretch(1);

    QMetaObject::connectSlotsByName(this);
}

VivadoResumingLinkDialog::~VivadoResumingLinkDialog() = default;

void VivadoResumingLinkDialog::on_abort_pushButton_clicked()
{
    aborted = true;
    close();
}
