#include "About.h"

#include "HalvernResources.h"

#include "common/AppEdition.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

struct AboutForm
{
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* image_label = nullptr;
    QLabel* text_label = nullptr;

    void Build(QDialog* dialog)
    {
        dialog->setObjectName(QStringLiteral("About"));
        dialog->setWindowTitle(QStringLiteral("About"));
        dialog->resize(355, 307);
        dialog->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        dialog->setMaximumSize(355, 307);

        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        horizontalLayout = new QHBoxLayout;
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        image_label = new QLabel(dialog);
        image_label->setObjectName(QStringLiteral("image_label"));
        image_label->setMaximumSize(128, 128);
        image_label->setPixmap(QPixmap(QStringLiteral(":/resources/images/icons/HalvernIcon256x256.png")));
        image_label->setScaledContents(true);
        image_label->setAlignment(Qt::AlignCenter);
        horizontalLayout->addWidget(image_label);
        horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        verticalLayout->addLayout(horizontalLayout);
        verticalLayout->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));
        text_label = new QLabel(dialog);
        text_label->setObjectName(QStringLiteral("text_label"));
        text_label->setWordWrap(true);
        text_label->setTextFormat(Qt::RichText);
        text_label->setText(QStringLiteral(
            "<html><head/><body><p align=\"center\"><span style=\" font-family:'Sans Serif'; font-size:12pt; "
            "font-weight:600;\">Halvern<br/>Version 0.0.0</span></p></body></html>"));
        verticalLayout->addWidget(text_label);
        QMetaObject::connectSlotsByName(dialog);
    }
};

About::About(QWidget* parent) : QDialog(parent), form(new AboutForm)
{
    InitHalvernResources();
    setWindowFlags((windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                      Qt::WindowContextHelpButtonHint)) |
                   Qt::WindowCloseButtonHint);
    form->Build(this);
    QString text = form->text_label->text();
    text.replace(QLatin1String("0.0.0"), VersionText());
    form->text_label->setText(text);
}

About::~About()
{
    delete form;
}

QString About::VersionText()
{
    return QStringLiteral("%1 (%2)").arg(AppVersionText()).arg(AppBuildNumber);
}
