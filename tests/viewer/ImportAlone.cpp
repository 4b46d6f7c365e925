// One import as the viewer's open-file operation runs it (ImportWaveFile),
// in a process of its own without a window and with boxes off, so that the
// question "Overwrite File" answers Yes: for the cases that need a user
// whose rights the file permissions bound, which a test run as root starts
// in a user namespace of its own.
//
// Usage: viewer_importalone FILE
// Prints "result <code>", "sdf <name>" and "box <text>" for each box (its
// line breaks as "\n"); exits 0 once it has an answer.
#include "common/ZarMsgBox.h"
#include "viewer/importexport/ImportIntf.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: viewer_importalone FILE\n");
        return 2;
    }
    ZarMsgBox::setGuiEnabled(false);
    QStringList boxes;
    QObject::connect(ZarMsgBox::Instance(), &ZarMsgBox::MessageChannel,
                     [&boxes](const QString& text) { boxes << text; });
    QString sdf;
    const qint32 result = ImportWaveFile(args[1], nullptr, &sdf);
    std::printf("result %d\nsdf %s\n", int(result), qPrintable(sdf));
    for (QString box : qAsConst(boxes))
        std::printf("box %s\n", qPrintable(box.replace(QLatin1Char('\n'), QLatin1String("\\n"))));
    return 0;
}
