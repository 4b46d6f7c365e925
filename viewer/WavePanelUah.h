// The wave panel's link of the window's action chain, after the window's
// own. Minimal for now: the reset of the viewer settings, which the
// settings dialog and the bundle import ask for.
#pragma once

#include "UserActionHandler.h"

class WavePanel;

class WavePanelUah : public UserActionHandler
{
    Q_OBJECT
public:
    explicit WavePanelUah(WavePanel* panel, QObject* parent = nullptr);

    void Handle(UserAction* action) override;

private:
    WavePanel* panel;
};
