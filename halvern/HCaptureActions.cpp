#include "HCaptureActions.h"

#include "HSession.h"

#include "common/ZarThread.h"

bool HCaptureAction::SwitchMessages(bool enable) const
{
    if (!session)
        return false;
    if (!sessionLink) {
        session->EnableMessages(enable);
        return true;
    }
    return sessionLink->Use([this, enable] { session->EnableMessages(enable); });
}
