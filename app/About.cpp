#include "About.h"

#include "ui_About.h"

#include "common/AppEdition.h"

#include <QPixmap>

namespace {

const char* const TrademarkParagraph =
    "<p align=\"center\" style=\" margin-top:12px; margin-bottom:12px; margin-left:0px; margin-right:0px; "
    "-qt-block-indent:0; text-indent:0px;\"><span style=\" font-family:'Sans Serif'; font-size:7pt;\">"
    "AMD, the AMD Arrow logo, Artix, Kintex, Ultrascale, Ultrascale+, Versal, Virtex, Vivado, Zynq and "
    "combinations thereof are trademarks of Advanced Micro Devices, Inc.</span></p>";

}  // namespace

// A static library's resources are linked only when something names them;
// the macro must stand outside any namespace.
static void InitAboutImages()
{
    Q_INIT_RESOURCE(AboutImages);
}

About::About(QWidget* parent) : QDialog(parent), ui(new Ui::About)
{
    InitAboutImages();
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    QString text = ui->text_label->text();
    const QString version = AppVersionText() + QStringLiteral(" (%1)").arg(AppBuildText());
    text.replace(QLatin1String("0.0.0"), version);

    ui->image_label->setPixmap(QPixmap(EditionPicture()));

    text.replace(QLatin1String("BUILD_TARGET"),
                 QStringLiteral("%1-%2").arg(AppEdition::Title(), AppEdition::BuildTarget()));

    // After the existing paragraphs, inside the document body.
    const int bodyEnd = text.lastIndexOf(QLatin1String("</body>"));
    if (bodyEnd >= 0)
        text.insert(bodyEnd, QLatin1String(TrademarkParagraph));
    else
        text.append(QLatin1String(TrademarkParagraph));
    ui->text_label->setText(text);

    setFixedSize(size() + QSize(5, 5));
}

About::~About()
{
    delete ui;
}

QString About::EditionPicture()
{
    return AppEdition::Current() == AppEdition::DruneClient
               ? QStringLiteral(":/images/About/ZarnithDrune-Client-About.png")
               : QStringLiteral(":/images/About/ZarnithKernwell-About.png");
}
