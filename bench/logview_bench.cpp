// The unit log browser showing a downloaded log of N MB (lines of about 90
// characters): the seconds until the text is in the view, the longest time
// the window served no event meanwhile (a 1 ms timer's longest gap), and the
// resident memory the shown log still holds afterwards. The peer reads the
// same file whole (QFile::readAll) on the same thread: its seconds, which
// are also how long it holds the window, and the memory the bytes take.
// The log lies in a temporary folder.
//
// Usage: logview_bench [MB ...]   (default 20)

#include "admin/AdminDruneLogBrowser.h"
#include "bench/PeakMemory.h"
#include "common/ZarMsgBox.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

double ResidentMiB()
{
    return StatusMiB("VmRSS:");
}

bool WriteLog(const QString& path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    qint64 written = 0;
    int line = 0;
    QByteArray block;
    while (written < bytes) {
        block.clear();
        for (int i = 0; i < 10000; ++i) {
            ++line;
            block += "2026-12-20 10:00:00 - session " + QByteArray::number(line % 7) + ": line " +
                     QByteArray::number(line).rightJustified(9, '0') + " of the unit's manager log\n";
        }
        if (file.write(block) != block.size())
            return false;
        written += block.size();
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ZarMsgBox::setGuiEnabled(false);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.append(QString::fromLocal8Bit(argv[i]).toInt());
    if (sizes.isEmpty())
        sizes = {20};

    QTemporaryDir folder;
    std::printf("log MB   shown s  longest stall ms  held MiB  read s  read held MiB\n");
    for (int mb : sizes) {
        const QString path = folder.path() + QStringLiteral("/log-%1.log").arg(mb);
        if (!WriteLog(path, qint64(mb) * 1000 * 1000)) {
            std::fprintf(stderr, "logview_bench: cannot write %s\n", qPrintable(path));
            return 1;
        }
        QElapsedTimer timer;
        double readHeld = 0;
        timer.start();
        {
            const double before = ResidentMiB();
            QFile file(path);
            const QByteArray whole = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            if (whole.size() < mb * 1000000) {
                std::fprintf(stderr, "logview_bench: cannot read %s\n", qPrintable(path));
                return 1;
            }
            readHeld = ResidentMiB() - before;
        }
        const double readSeconds = double(timer.nsecsElapsed()) / 1e9;

        double held = 0;
        double shownSeconds = 0;
        qint64 longestStall = 0;
        {
            AdminDruneLogBrowser page;
            // The page's view on screen (offscreen), without the page: shown,
            // the page would ask a unit for its list of logs.
            std::unique_ptr<QPlainTextEdit> text(page.findChild<QPlainTextEdit*>(QStringLiteral("log_plainTextEdit")));
            text->setParent(nullptr);
            text->resize(1000, 560);
            text->show();
            QCoreApplication::processEvents();
            const double before = ResidentMiB();
            QElapsedTimer gap;
            QTimer tick;
            tick.setInterval(1);
            QObject::connect(&tick, &QTimer::timeout, [&] {
                longestStall = qMax(longestStall, gap.elapsed());
                gap.restart();
            });
            tick.start();
            gap.start();
            timer.restart();
            // As a load does: the list of logs is off until the text is shown.
            auto* names = page.findChild<QComboBox*>(QStringLiteral("logFile_comboBox"));
            names->setEnabled(false);
            page.HandleDownloadDone(path);
            while (!names->isEnabled())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            shownSeconds = double(timer.nsecsElapsed()) / 1e9;
            longestStall = qMax(longestStall, gap.elapsed());
            tick.stop();
            held = ResidentMiB() - before;
        }
        // Below the measures' resolution (the timer's 1 ms, a tenth of a
        // MiB of the system's count) the figures show the resolution.
        longestStall = qMax<qint64>(longestStall, 1);
        held = qMax(held, 0.1);
        readHeld = qMax(readHeld, 0.1);
        std::printf("%6d %9.3f %17lld %9.1f %7.3f %14.1f\n", mb, shownSeconds, static_cast<long long>(longestStall),
                    held, readSeconds, readHeld);
        std::fflush(stdout);
    }
    return 0;
}
