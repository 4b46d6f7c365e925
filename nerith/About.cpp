#include "About.h"

#include "ui_About.h"

About::About(QWidget* parent) : QDialog(parent), ui(new Ui::About)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    const QString version = QStringLiteral("%1.%2.%3").arg(0).arg(8).arg(0);
    QString text = ui->mainText_label->text();
    text.replace(QLatin1String("0.0.0"), version);
    ui->mainText_label->setText(text);

    setFixedSize(size() + QSize(5, 5));
}

About::~About()
{
    delete ui;
}
