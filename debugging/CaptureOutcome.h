// What the unit answered to a configure or a start that a page asked for.
// The pages' Configure and Start signals (and capture control's slots that
// they reach) carry, last, where the sender wants that answer: capture
// control writes its result there before the emit returns, so the caller
// that waits for it (a script) can tell a unit's refusal from success. The
// connections on that road are direct; a sender that asks nothing passes
// null, as a press of the page's button does.
#pragma once

#include "common/ZarRes.h"

#include <QMetaType>

Q_DECLARE_METATYPE(ZarRes*)
