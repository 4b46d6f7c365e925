#pragma once

// Pieces of the fusion run that need no service: texts for its log lines.

#include <QString>

// A byte count for the log: "1023 Bytes", "1.000 KBytes", "1.500 GBytes";
// units of 1024, three decimals from KBytes up to TBytes.
QString ByteSizeText(qint64 bytes);
