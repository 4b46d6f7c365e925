// Parsers of the sections of a signal database file, reading through the
// reader's window: header, index (signal definitions and block index
// records) and info.
#pragma once

#include "SdfResult.h"

#include "SdfTypes.h"

#include <QVector>
#include <QtGlobal>

#include <vector>

class SdfReadWindow;
class SdfSignalTable;
class SdfBlockIndex;
struct SdfFileInfo;

class FileDecoder
{
public:
    explicit FileDecoder(SdfReadWindow* window) : window(window) {}
    virtual ~FileDecoder();

    int ReadTag(quint8& tag);
    // One code into a field of the destination's width; byteCount receives
    // the code's length. SdfResult::Corrupt when the code runs past the
    // window or does not fit the field.
    int ReadCode(quint8& destination, int* byteCount = nullptr);
    int ReadCode(quint32& destination, int* byteCount = nullptr);
    int ReadCode(quint64& destination, int* byteCount = nullptr);

protected:
    int ReadCode(quint64& value, int fieldBytes, int* byteCount);

    SdfReadWindow* window;
};

class FileHeaderDecoder : public FileDecoder
{
public:
    using FileDecoder::FileDecoder;
    int Decode();

    quint32 uuidData1 = 0;
    quint16 uuidData2 = 0;
    quint16 uuidData3 = 0;
    uchar uuidData4[8] = {};
    quint32 version = 0;
    QVector<quint64> indexOffsets;
    quint64 infoOffset = 0;
    quint64 listOffset = 0;
    int headerEnd = 0;
};

class FileIndexDecoderSignalDefinitions : public FileDecoder
{
public:
    // Widest signal accepted; wider ones only come from damaged files.
    static constexpr quint32 MaxWidth = 1u << 24;

    FileIndexDecoderSignalDefinitions(SdfReadWindow* window, SdfSignalTable* table)
        : FileDecoder(window), table(table)
    {
    }
    int Decode();

private:
    SdfSignalTable* table;
};

class FileIndexDecoderSignalsBlock : public FileDecoder
{
public:
    static constexpr int MaxLevel = 16;

    FileIndexDecoderSignalsBlock(SdfReadWindow* window, SdfBlockIndex* index)
        : FileDecoder(window), index(index)
    {
    }
    int Decode();
    void Reserve(size_t lists);

private:
    SdfBlockIndex* index;
    std::vector<SdfBlockEntry> list;  // the blocks of one record, reused
};

class FileIndexDecoder : public FileDecoder
{
public:
    FileIndexDecoder(SdfReadWindow* window, SdfSignalTable* table, SdfBlockIndex* index);
    ~FileIndexDecoder() override;
    int Decode(quint64 offset);

private:
    SdfSignalTable* table;
    FileIndexDecoderSignalDefinitions definitions;
    FileIndexDecoderSignalsBlock blocks;
    bool reserved = false;
};

class FileInfoDecoder : public FileDecoder
{
public:
    FileInfoDecoder(SdfReadWindow* window, SdfFileInfo* info) : FileDecoder(window), info(info) {}
    int Decode(quint64 offset);

private:
    SdfFileInfo* info;
};
