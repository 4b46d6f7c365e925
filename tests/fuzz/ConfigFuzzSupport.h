// What the fuzz targets of the project file and device database readers
// share: an application object, settings kept away from the user's own, and
// a private scratch folder in memory where there is one.
#pragma once

#include <QString>

// Creates the application once and points the settings at test locations.
void ConfigFuzzInitialize();
// A folder of this process for the inputs written to disk.
QString ConfigFuzzFolder();
