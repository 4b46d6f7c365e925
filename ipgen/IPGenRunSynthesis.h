// The synthesis step (item 19): fills the generation scripts of the archive,
// has Vivado source them and judges the run logs.
//
// Minimal: the item is reported and the cancel flag kept, but no script is
// sourced yet.
#pragma once

#include "IpInsertBase.h"

#include <atomic>

class CfgDB;
class IPGenShell;

class IPGenRunSynthesis : public IpInsertBase
{
    Q_OBJECT
public:
    explicit IPGenRunSynthesis(QObject* parent = nullptr);

public Q_SLOTS:
    virtual int Run(QString workFolder) = 0;
    // From the GUI thread: no new operation starts once set.
    virtual void Cancel(bool flag) = 0;
};

class IPGenRunSynthesisXil : public IPGenRunSynthesis
{
    Q_OBJECT
public:
    explicit IPGenRunSynthesisXil(IPGenShell* shell, QObject* parent = nullptr);

    void SetConfiguration(CfgDB* configuration) { this->configuration = configuration; }
    int Run(QString workFolder) override;
    void Cancel(bool flag) override { cancelled = flag; }

private:
    IPGenShell* shell;                // not owned
    CfgDB* configuration = nullptr;   // not owned
    std::atomic<bool> cancelled{false};
};
