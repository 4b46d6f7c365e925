// Byte counts as the unit file pages show them: powers of 1024 with three
// decimals, below 1024 a whole number of bytes. 1536 reads "1.500 KB",
// 5 GiB "5.000 GB"; with terabytes (the disk usage page) 2 TiB reads
// "2.000 TB" instead of "2048.000 GB". Negative counts read as bytes.
#pragma once

#include <QString>

QString ByteCountText(qint64 bytes, bool terabytes = false);
