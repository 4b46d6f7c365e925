// The identification ROM of a generated debug IP: a small read-only memory
// that the running IP answers with, describing itself (its UUID, the link
// and, per capture unit, the widths and resources). IPGenIdRom lays the
// image out from the project and writes it as a memory initialisation file
// (COE, MIF or MEM; the memory step writes MEM).
//
// Image (offsets in bytes): 0-1 the constant 0x0108, low byte first; 2-17
// the UUID, its text order reversed; 18 the value 1; 32 the link byte; 35
// the enabled upstream transceivers; 36-37 the line rate in Mb/s; 47 the
// number of capture units; from 48 one record of 8 bytes per unit. 128
// bytes for up to 10 units, else 256.
#pragma once

#include <QObject>
#include <QVarLengthArray>

class CfgDB;
class QIODevice;

class IPGenIdRom : public QObject
{
    Q_OBJECT
public:
    enum Format { Coe = 0, Mif = 1, Mem = 2 };

    explicit IPGenIdRom(QObject* parent = nullptr);

    // Keeps the root (not owned) and sizes the image by its unit count.
    void SetConfiguration(CfgDB* configuration);
    void SetFormat(int format) { this->format = format; }

    // Fills the image and writes the file: 0, or 0x80030410 when the file
    // cannot be written. An unknown format leaves an empty file.
    int WriteFile(const QString& path);

    // The image as the last fill left it.
    QByteArray Image() const { return QByteArray(reinterpret_cast<const char*>(image.constData()), image.size()); }
    // Fills the image from the configuration.
    void Fill();

    // The lines of each format, for one byte.
    static QByteArray CoeLine(quint8 value, bool last);
    static QByteArray MifLine(int address, quint8 value);
    static QByteArray MemLine(int address, quint8 value);

private:
    void Resize(int length);
    bool Write(QIODevice& device) const;

    CfgDB* configuration = nullptr;  // not owned
    QVarLengthArray<quint8, 256> image;
    int format = Coe;
};
