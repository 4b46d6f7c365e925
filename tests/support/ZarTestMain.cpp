// Entry point of every test executable: isolates the process from the user's
// settings and files, then runs one registered class (CTest's way) or all.

#include "ZarTest.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <string>

namespace {

std::map<std::string, ZarTest::Factory>& Registry()
{
    static std::map<std::string, ZarTest::Factory> registry;
    return registry;
}

QTemporaryDir* scratch = nullptr;

}  // namespace

namespace ZarTest {

int Register(const char* name, Factory factory)
{
    Registry()[name] = factory;
    return 0;
}

QString ScratchDir()
{
    return scratch ? scratch->path() : QDir::tempPath();
}

}  // namespace ZarTest

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // Never touch the user's own settings or data: point every per-user
    // location at a folder of our own before Qt reads them.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/zartest-XXXXXX"));
    scratch = &home;
    const QByteArray root = home.path().toLocal8Bit();
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_CACHE_HOME", root + "/cache");
    qputenv("XDG_RUNTIME_DIR", root + "/runtime");
    // The main window checks for a new version a second after it opens: keep
    // that on loopback (a closed port), never the published address. Tests of
    // the check itself point it at their own server.
    if (qEnvironmentVariableIsEmpty("ZAR_TEST_VERSION_URL"))
        qputenv("ZAR_TEST_VERSION_URL", "https://127.0.0.1:1/ZdVersion.xml");
    // The main window's datagram link with the Vivado-side application
    // listens on a fixed port, shared by every instance on the machine:
    // this process's windows listen on ports of its own instead.
    ZarTest::ChooseDatagramPorts();
    QDir().mkpath(home.path() + QStringLiteral("/runtime"));
    QFile::setPermissions(home.path() + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);

    QStringList args = app.arguments();
    const QString program = args.isEmpty() ? QString() : args.takeFirst();
    QString only;
    if (!args.isEmpty() && !args.first().startsWith(QLatin1Char('-'))) {
        only = args.takeFirst();
        if (!Registry().count(only.toStdString())) {
            std::fprintf(stderr, "No test class named %s\n", qPrintable(only));
            return 2;
        }
    }
    args.prepend(program);

    int failures = 0;
    for (const auto& entry : Registry()) {
        if (!only.isEmpty() && only.toStdString() != entry.first)
            continue;
        QObject* test = entry.second();
        failures += QTest::qExec(test, args);
        delete test;
    }
    scratch = nullptr;
    return failures == 0 ? 0 : 1;
}
