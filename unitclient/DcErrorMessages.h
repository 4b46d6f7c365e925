// The unit and client error table: unit codes (0x8000xxxx to 0x8006xxxx) and
// client codes (0x9000xxxx to 0x9009xxxx) with their texts.
#pragma once

#include <QHash>
#include <QString>

// Writes every code and text into the table that ZarRes::AddErrorCode reads
// and into the client's own table, which it returns. Safe to call again.
QHash<quint32, QString>& RegisterDcErrorMessages();
