// Reads the device database files into an FpgaDb: the top file with the
// families and parts, and the pin file of one part.
#pragma once

#include <QByteArray>
#include <QString>

class FpgaDb;

class FpgaDbReader
{
public:
    // Results; they stay inside the database and are reported to nobody.
    static constexpr quint32 ErrNoData = 0x80120001;
    static constexpr quint32 ErrInvalidXml = 0x80120002;

    FpgaDbReader(FpgaDb* db, const QString& topFilePath);

    quint32 ReadFamilies();
    quint32 ReadPins(const QString& part);

private:
    bool ReadFile(const QString& fileName, QByteArray* bytes) const;

    FpgaDb* db;
    QString topFilePath;
};
