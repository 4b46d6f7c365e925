// What depends on the device family: series tests on family display names
// ("Kintex UltraScale+", "Versal Premium - Defense-grade"), series names and
// codes for IP generation, I/O standards, and transceiver data widths.
// Every test is case-sensitive.
#pragma once

#include <QString>

bool IsArtix7Family(const QString& family);
bool IsKintex7Family(const QString& family);
bool IsVirtex7Family(const QString& family);
// Only the plain "Zynq-7000", not its Automotive or Defense-grade variants.
bool IsZynq7000Family(const QString& family);
bool IsUltraScaleFamily(const QString& family);      // UltraScale but not UltraScale+
bool IsUltraScalePlusFamily(const QString& family);
bool IsVersalFamily(const QString& family);
// Anything that is not UltraScale, UltraScale+ or Versal, the empty text too.
bool Is7SeriesFamily(const QString& family);

// The low-voltage 7-series families; their transceivers run at 900 mV,
// which is stored in *value when given.
bool IsLowVoltageFamily(const QString& family, qint32* value = nullptr);

// "7serie", "ultrascale" or "versal": the series folder of the HDL sources.
QString FpgaSeriesName(const QString& family);
// The Versal series code in double quotes, for example "\"VERSAL_PRIME_ES1\"";
// two double quotes for a family that is not Versal.
QString VersalSeriesCode(const QString& family);

// 0 "LVCMOS12" to 4 "LVCMOS33"; empty for any other index.
QString IoStandardName(qint32 index);

// The line rates in bit/s at which the transceivers' data paths widen:
// 6.6 and 16.375 Gb/s.
quint64 TransceiverLowRateLimit();
quint64 TransceiverHighRateLimit();

// Width of the transceiver's fabric data path for a line rate in bit/s:
// 32 up to 6.6 Gb/s, 64 up to 16.375 Gb/s, 128 above.
qint32 TransceiverUserDataWidth(quint64 lineRate);
// Internal data width of a transceiver type: 16 for GTP, 32 for GTX and GTH,
// other types 32 up to 6.6 Gb/s and 64 above.
qint32 TransceiverInternalDataWidth(const QString& mgtType, quint64 lineRate);
