// The script context core_insertion.link_configuration of the link
// configuration page: the target part, the connector, the upstream lanes,
// the downstream link and the reference clock with its line rate. Every set
// goes through the page's own operations, so the page checks the value
// against what it offers for the chosen device and stores it.
#pragma once

#include "common/ScriptCmd.h"

class CiLinkCfg;

class chCiLinkCfg : public ScriptCmdContext
{
public:
    explicit chCiLinkCfg(CiLinkCfg* page);
    ~chCiLinkCfg() override;

private:
    void AddDevice();
    void AddLanes();
    void AddClock();

    CiLinkCfg* page;  // not owned; the page owns the context
};
