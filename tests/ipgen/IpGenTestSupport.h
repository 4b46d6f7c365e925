// Shared pieces of the IP generation tests: a project configuration made
// to measure, a Vivado shell that answers from a script, a recorder of the
// steps' signals, and the HDL tools.
#pragma once

#include "ZarTest.h"

#include "ipgen/IPGenShell.h"
#include "ipgen/IpInsertBase.h"

#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBDataGroup.h"
#include "config/FpgaDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <functional>

namespace IpGenTest {

struct Part
{
    const char* family;
    const char* part;
    const char* mgtType;
};

// Parts of the sample device database.
inline Part Virtex7() { return {"Virtex-7", "xc7vx690tffg1761-2", "GTH"}; }
inline Part Artix7() { return {"Artix-7", "xc7a35tcpg236-1", "GTP"}; }
inline Part KintexUltraScale() { return {"Kintex UltraScale", "xcku040-ffva1156-2-e", "GTH"}; }
inline Part ZynqUltraScalePlus() { return {"Zynq UltraScale+", "xczu9eg-ffvb1156-2-e", "GTH"}; }
inline Part VersalPrime() { return {"Versal Prime", "xcvm1802-vsva2197-2MP-e-S", "GTY"}; }

inline void OpenDeviceDatabase()
{
    if (FpgaDb::Instance()->Families().isEmpty())
        FpgaDb::Instance()->OpenFolder(ZarTest::BinaryDir() + QStringLiteral("/bin"));
}

inline void SetPart(CfgDB& project, const Part& part)
{
    CfgDBLinkSettings* link = project.CoreInsertion()->LinkSettings();
    link->Fpga().SetFamily(QLatin1String(part.family));
    link->Fpga().SetPartText(QLatin1String(part.part));
    link->Upstream().SetMGTType(QLatin1String(part.mgtType));
    link->Downstream().SetMGTType(QLatin1String(part.mgtType));
}

// A capture unit with that many groups, each of a trigger probe (trigger
// and data) and, when dataOnlyBits is not 0, a data-only probe.
inline CfgDBCaptureUnit* AddUnit(CfgDB& project, int groups, int triggerBits, int dataOnlyBits)
{
    CfgDBCaptureUnits* units = project.CoreInsertion()->CaptureUnits();
    CfgDBProbesDictionary* dictionary = project.ProbesDictionary();
    CfgDBCaptureUnit* unit = units->AddCaptureUnit(false);
    const int index = units->Count() - 1;
    for (int g = 0; g < groups; ++g) {
        CfgDBDataGroup* group = unit->AddDataGroup();
        group->AddSignal(new CfgDBCaptureUnitSignal(
            dictionary->AddProbe(QStringLiteral("cu%1_g%2_trig").arg(index).arg(g), triggerBits), true, true));
        if (dataOnlyBits != 0)
            group->AddSignal(new CfgDBCaptureUnitSignal(
                dictionary->AddProbe(QStringLiteral("cu%1_g%2_data").arg(index).arg(g), dataOnlyBits), true, false));
    }
    unit->UpdateMaxGroupWidths();
    return unit;
}

// A project on the part, 10 Gb/s on two transceivers from 156.25 MHz.
inline void MakeProject(CfgDB& project, const Part& part)
{
    SetPart(project, part);
    CfgDBLinkSettings* link = project.CoreInsertion()->LinkSettings();
    link->Upstream().SetMgtEnabled(2, false);
    link->Upstream().SetMgtEnabled(3, false);
    link->RefClock().SetFrequency(156250000.0);
    link->RefClock().SetLineRate(Q_UINT64_C(10000000000));
    project.CoreInsertion()->RunInsertion()->SetIpInstanceName(QStringLiteral("zri_top"));
}

// A Vivado shell that answers each command with the first matching rule
// (a command prefix and its reply) and records every command.
class ScriptedShell : public IPGenShell
{
public:
    QStringList commands;
    QList<QPair<QString, QString>> replies;  // prefix, reply
    QString version = QStringLiteral("2022.2");
    int startResult = 0;
    int versionChecks = 0;

    void Reply(const QString& prefix, const QString& reply) { replies.append({prefix, reply}); }

    int Start() override { return startResult; }
    int StartIfRequested(bool) override { return 0; }
    int SendCmd(const QString& cmd, QString* reply, const int*, bool) override
    {
        commands << cmd;
        if (!reply)
            return 0;
        for (const auto& rule : replies) {
            if (cmd.startsWith(rule.first)) {
                *reply = rule.second;
                return 0;
            }
        }
        reply->clear();
        return int(0x80010403u);
    }
    int CheckVivadoVersion(QString* found) override
    {
        ++versionChecks;
        *found = version;
        return version.isEmpty() ? int(0x8001040bu) : 0;
    }
    int Close() override { return 0; }
};

// Everything a step reports, in order.
class Recorder : public QObject
{
public:
    QStringList logs;
    QList<InsertionProgressState> progress;
    QList<QPair<quint32, QString>> statuses;
    QList<QPair<quint32, QString>> messages;

    void Attach(IpInsertBase* step)
    {
        connect(step, &IpInsertBase::Log, this, [this](const QString& text, ZarLog::MessageType, bool) { logs << text; });
        connect(step, &IpInsertBase::ProgressUpdate, this,
                [this](const InsertionProgressState& state) { progress << state; });
        connect(step, &IpInsertBase::StatusUpdate, this,
                [this](quint32 item, const QString& text) { statuses << qMakePair(item, text); });
        connect(step, &IpInsertBase::SetStatusMessage, this,
                [this](quint32 item, const QString& text) { messages << qMakePair(item, text); });
    }
    // The last status text of an item, after the last "0:00:.." tick.
    QString FinalStatus(quint32 item) const
    {
        for (int i = statuses.size() - 1; i >= 0; --i)
            if (statuses.at(i).first == item && !statuses.at(i).second.startsWith(QLatin1String("0:")))
                return statuses.at(i).second;
        return QString();
    }
    QString AllLogs() const { return logs.join(QLatin1Char('\n')); }
};

// A whole file, or nothing when it cannot be read.
inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes a file, creating its folder.
inline void WriteText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// The HDL tools (from scripts/install-deps.sh).
inline QString Tool(const char* name)
{
    return QStandardPaths::findExecutable(QLatin1String(name));
}

// Runs a tool in a folder; its exit code, with everything it printed.
inline int RunTool(const QString& program, const QStringList& arguments, const QString& folder, QString* output)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(30000)) {
        *output = QStringLiteral("%1 did not start").arg(program);
        return -1;
    }
    process.waitForFinished(300000);
    *output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

}  // namespace IpGenTest
