// Pictures of the main program's shell (lamps, welcome entries, banner,
// tool-bar icons) live in a resource file of this library; a static library's
// resources must be registered before the first picture is loaded.
#pragma once

#include <QString>

void InitAppImages();

// The window icon of the edition currently set (AppEdition).
QString EditionIconPath();
