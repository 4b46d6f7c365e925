// Opens one of the maker's web pages in the user's browser. Where no browser
// can be started, a warning in the log gives the address, so that the user
// can open it by hand.
#pragma once

#include <QString>

// True when the page was handed to a browser.
bool OpenWebPage(const QString& address);
