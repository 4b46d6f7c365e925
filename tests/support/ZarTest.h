// Test registry: each Qt Test class registers itself with ZAR_TEST(Class) at
// the start of a line; the build turns every registered class into one CTest
// case that runs "tst_<folder> <Class>".
#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QtTest/QtTest>

#include <functional>

namespace ZarTest {

using Factory = QObject* (*)();
int Register(const char* name, Factory factory);

// A folder private to this test process, removed at exit; settings and
// per-user files of the code under test land below it.
QString ScratchDir();

// Source tree (for fixtures) and build tree (for helper programs).
QString SourceDir();
QString BinaryDir();

// Every entry below folder, hidden ones too, by its path from there ("/a/b"): a file by its
// bytes, a folder as such, a link by its target (never followed, so a link
// to a device or outside is not read), a pipe or device as such. Two calls compare as "nothing here
// changed".
QMap<QString, QByteArray> FolderTree(const QString& folder);

// An X display name (":4711") where no server runs: a display that is gone,
// as after an ssh session's forwarding ended.
QString GoneDisplay();

// Waits, running the event loop, until pred() is true or timeoutMs passes.
bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 10000);

// Waits without running the event loop until pred() is true or timeoutMs
// passes: for a test that holds this thread's queued calls back on purpose
// while other threads queue more behind them.
bool WaitHoldingEvents(const std::function<bool()>& pred, int timeoutMs = 10000);

// A UDP port of this process's own for as long as it runs: no other test
// process takes it, and no socket held it when it was chosen. 0 when none
// is left.
quint16 ReserveUdpPort();

// Called by the test main: unless the environment names them already,
// ZAR_TEST_VIVADO_PORTS ("program=<port> application=<port>") gets two
// ports of this process, so that the main windows it builds, and the
// programs it starts, link with Vivado-side applications of this process
// only (InitClt::SetPortsFromEnvironment).
void ChooseDatagramPorts();

}  // namespace ZarTest

#define ZAR_TEST(Class)                                                      \
    static const int zarTestRegistered_##Class =                             \
        ZarTest::Register(#Class, []() -> QObject* { return new Class; });
