// Reading a fusion configuration of two inputs, the first with a title of
// N MiB: the file alone (MgConfigFile::ReadFile) and the window's load of it
// (MgMainWindow::LoadConfigFile, offscreen: the pages built and the input
// tabs laid out), in seconds, with the load's milliseconds per MiB of
// title, which stay level when the load is linear in the file's size. The
// capture and the configurations live in a temporary folder.
//
// Usage: mergent_config_bench [MIB ...]   (default 1 4 16)

#include "mergent/MgConfigFile.h"
#include "mergent/MgResultCodes.h"
#include "mergent/ui/MgMainWindow.h"
#include "common/ZarMsgBox.h"
#include "sdf/RawCaptureFiles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int Samples = 1000;

// A capture of a 16-bit counter: info, data and timing file.
QString WriteCapture(const QString& base)
{
    RawCaptureFiles::SignalField field;
    field.name = QStringLiteral("cnt");
    field.width = 16;
    RawCaptureFiles::CaptureFields capture;
    capture.nrOfCaptures = 1;
    capture.samplesPerCapture = Samples;
    if (!RawCaptureFiles::WriteInfoFile(base + QStringLiteral(".rawi"), {field}, capture))
        return QString();
    QByteArray records;
    for (int n = 0; n < Samples; ++n)
        records += char(n & 0xFF), records += char(n >> 8);
    QFile data(base + QStringLiteral(".rawd"));
    QFile timing(base + QStringLiteral(".rawt"));
    if (!data.open(QIODevice::WriteOnly) || data.write(records) != records.size() ||
        !timing.open(QIODevice::WriteOnly) || timing.write(QByteArray(8, '\0')) != 8)
        return QString();
    return base + QStringLiteral(".rawi");
}

double Seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RegisterMgErrorMessages();
    ZarMsgBox::setGuiEnabled(false);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.append(QString::fromLocal8Bit(argv[i]).toInt());
    if (sizes.isEmpty())
        sizes = {1, 4, 16};

    QTemporaryDir folder;
    const QString rawi = WriteCapture(folder.path() + QStringLiteral("/unitA"));
    const QString rawiB = WriteCapture(folder.path() + QStringLiteral("/unitB"));
    if (!folder.isValid() || rawi.isEmpty() || rawiB.isEmpty()) {
        std::fprintf(stderr, "mergent_config_bench: cannot write the capture in %s\n", qPrintable(folder.path()));
        return 1;
    }
    std::printf("title MiB    read s    load s  load ms/MiB\n");
    for (int mib : sizes) {
        MgConfig config;
        MgInputConfig input;
        input.id = 2;
        input.rawInfoPath = rawi;
        input.label = QStringLiteral("A");
        input.title = QString(mib * 1024 * 1024, QLatin1Char('t'));
        // A second input of the same capture under a short title, as a
        // fusion has at least two.
        MgInputConfig second = input;
        second.id = 3;
        second.rawInfoPath = rawiB;
        second.label = QStringLiteral("B");
        second.title = QStringLiteral("File 2");
        config.inputs << input << second;
        config.output.fileName = folder.path() + QStringLiteral("/out.sdf");
        config.output.alignOnClocks = false;
        config.output.signalList << MgOutputSignalConfig{QStringLiteral("cnt"), 16, 0, 2}
                                 << MgOutputSignalConfig{QStringLiteral("cnt"), 16, 0, 3};
        const QString path = folder.path() + QStringLiteral("/title-%1.mgc").arg(mib);
        if (MgConfigFile::WriteFile(path, config).HasError()) {
            std::fprintf(stderr, "mergent_config_bench: cannot write %s\n", qPrintable(path));
            return 1;
        }

        QElapsedTimer timer;
        timer.start();
        MgConfig read;
        const bool readOk = !MgConfigFile::ReadFile(path, &read).HasError();
        const double readSeconds = Seconds(timer);

        MgMainWindow window;
        timer.restart();
        const bool loadOk = !window.LoadConfigFile(path).HasError();
        const double loadSeconds = Seconds(timer);
        if (!readOk || !loadOk || read.inputs.value(0).title.size() != input.title.size()) {
            std::fprintf(stderr, "mergent_config_bench: %s does not read\n", qPrintable(path));
            return 1;
        }
        std::printf("%9d %9.3f %9.3f %12.1f\n", mib, readSeconds, loadSeconds, loadSeconds * 1000.0 / mib);
        std::fflush(stdout);
    }
    return 0;
}
