// What the fuzz targets of the readers of files from outside share: an
// application object, settings kept away from the user's own, and a private
// scratch folder in memory where there is one.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// Creates the application once (a GUI application on the offscreen platform
// when the reader measures texts) and points the settings at test
// locations.
void ConfigFuzzInitialize(bool gui = false);
// A folder of this process for the inputs written to disk.
QString ConfigFuzzFolder();
// Writes the input under that name in the folder; its path, or empty when
// the input is too large to bother or cannot be written.
QString ConfigFuzzWriteInput(const QString& name, const uint8_t* data, size_t size);
// Writes a fresh copy of the small database beside the program
// (wavescfg-database.sdf: data 8 bits, a, b, c, nib 4 bits) under that name
// in the folder; its path, or empty when there is none.
QString ConfigFuzzWriteDatabase(const QString& name);
