// The window's link of the action chain: the window-level action types
// (export of waves, the settings dialogs, the settings bundle, closing the
// window), whatever their source. Everything else passes on to the panel.
#pragma once

#include "UserActionHandler.h"

// What the window does for its own action types; the window implements it.
// All of them run on the GUI thread (the actions carry thread type Gui).
class SyrinthOperations
{
public:
    virtual ~SyrinthOperations();
    virtual void ExportWaves() = 0;
    virtual void EditSettings() = 0;
    virtual void ExportSettings() = 0;
    // 0, or the bundle import's non-zero result.
    virtual qint32 ImportSettings() = 0;
    virtual void CloseWindow() = 0;
};

class SyrinthUah : public UserActionHandler
{
    Q_OBJECT
public:
    explicit SyrinthUah(SyrinthOperations* window, QObject* parent = nullptr);

    // Dispatches on the type alone. The operations mark the action handled
    // after they ran, closing the window before: the close may end the
    // window, and with it the chain.
    void Handle(UserAction* action) override;

private:
    SyrinthOperations* window;
};
