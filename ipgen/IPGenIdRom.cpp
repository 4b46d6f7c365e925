#include "IPGenIdRom.h"

#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnit.h"

#include <QFile>

namespace {

constexpr int RomRomFileFailed = int(0x80030410u);

QByteArray RomBinary8(quint8 value)
{
    return QByteArray::number(value, 2).rightJustified(8, '0');
}

QByteArray RomHex2(int value)
{
    return QByteArray::number(value, 16).rightJustified(2, '0');
}

quint8 RomFifoDepthCode(qint32 depth)
{
    switch (depth) {
    case 2048: return 1;
    case 4096: return 2;
    case 8192: return 3;
    default: return 0;  // 1024 and any depth the ROM has no code for
    }
}

}  // namespace

IPGenIdRom::IPGenIdRom(QObject* parent) : QObject(parent)
{
    Resize(128);
}

void IPGenIdRom::Resize(int length)
{
    if (image.size() == length)
        return;
    image.resize(length);
    std::fill(image.begin(), image.end(), quint8(0));
}

void IPGenIdRom::SetConfiguration(CfgDB* root)
{
    configuration = root;
    if (root)
        Resize(root->CoreInsertion()->CaptureUnits()->Count() > 10 ? 256 : 128);
}

void IPGenIdRom::Fill()
{
    if (!configuration)
        return;
    const CfgDBCoreInsertion* core = configuration->CoreInsertion();
    const CfgDBCaptureUnits* units = core->CaptureUnits();
    const CfgDBLinkSettings* link = core->LinkSettings();
    Resize(units->Count() > 10 ? 256 : 128);
    std::fill(image.begin(), image.end(), quint8(0));

    image[0] = 0x08;
    image[1] = 0x01;
    const QByteArray uuid = core->Uuid().toRfc4122();
    for (int i = 0; i < 16; ++i)
        image[2 + i] = quint8(uuid.at(15 - i));
    image[18] = 1;
    const quint8 linkKind = quint8((link->Downstream().LinkType() == 1 ? 2 : 0) | link->Connector().Type());
    image[32] = quint8((linkKind << 6) | link->Downstream().NrOfEnabledLanes());
    image[35] = quint8(link->Upstream().NrOfEnabledMgts());
    const quint64 megabits = link->RefClock().LineRate() / 1000000u;
    image[36] = quint8(megabits & 0xff);
    image[37] = quint8((megabits >> 8) & 0xff);
    image[47] = quint8(units->Count());

    for (int i = 0; i < units->Count(); ++i) {
        const CfgDBCaptureUnit* unit = units->CaptureUnitAt(i);
        const int at = 48 + 8 * i;
        if (at + 7 >= image.size())
            break;
        const qint32 trigger = unit->MaxDataGroupTriggerWidth();
        const qint32 data = unit->MaxDataGroupDataWidth();
        const quint8 counter = quint8(unit->CounterWidth());
        image[at] = quint8(trigger & 0xff);
        image[at + 1] = quint8(((trigger >> 8) & 0x0f) | ((data & 0x0f) << 4));
        image[at + 2] = quint8((data >> 4) & 0xff);
        image[at + 3] = quint8((unit->NrOfTriggerUnits() << 4) | unit->NrOfDataGroups());
        image[at + 4] = quint8((counter << 6) | (unit->SequencerDepth() << 1) | (unit->TriggerUnitType() != 0 ? 1 : 0));
        image[at + 5] = quint8((counter >> 2) | (RomFifoDepthCode(unit->FifoDepth()) << 4));
        image[at + 6] = unit->StorageQualification() ? 1 : 0;
        image[at + 7] = 0;
    }
}

QByteArray IPGenIdRom::CoeLine(quint8 value, bool last)
{
    return RomBinary8(value) + (last ? ";\n" : ",\n");
}

QByteArray IPGenIdRom::MifLine(int address, quint8 value)
{
    return RomHex2(address % 256) + " : " + RomBinary8(value) + ";\n";
}

QByteArray IPGenIdRom::MemLine(int address, quint8 value)
{
    return "@" + RomHex2(address % 256) + ' ' + RomHex2(value) + '\n';
}

bool IPGenIdRom::Write(QIODevice& device) const
{
    QByteArray text;
    const int length = image.size();
    switch (format) {
    case Coe:
        text = "; ROM with IP Identification parameters\n;\nmemory_initialization_radix=2;\n"
               "memory_initialization_vector=\n";
        for (int i = 0; i < length; ++i)
            text += CoeLine(image[i], i == length - 1);
        break;
    case Mif:
        text = "-- ROM with IP Identification parameters\n--\nDEPTH = " + QByteArray::number(length) +
               ";\nWIDTH = 8;\nADDRESS_RADIX = HEX;\nDATA_RADIX = BIN;\nCONTENT\nBEGIN\n\n";
        for (int i = 0; i < length; ++i)
            text += MifLine(i, image[i]);
        text += "\nEND\n";
        break;
    case Mem:
        for (int i = 0; i < length; ++i)
            text += MemLine(i, image[i]);
        break;
    default:
        return true;
    }
    return device.write(text) == text.size();
}

int IPGenIdRom::WriteFile(const QString& path)
{
    Fill();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return RomRomFileFailed;
    const bool written = Write(file);
    file.close();
    return written && file.error() == QFileDevice::NoError ? 0 : RomRomFileFailed;
}
