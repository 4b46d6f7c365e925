// Puts the bytes of a signal database file on the local disk.
//
// A producer (the sample encoder) owns one writer per file. Sequence of a new
// file: Open(false); WriteBlock for every finished block, from any thread;
// WriteIndexSection, WriteInfoSection, WriteListSection; a header built with
// SdfHeaderBuilder from their offsets and written with WriteHeader; Close.
// Sequence of an append to a complete file (bus edits): Open(true) marks the
// file as being written (first byte 0x81); blocks; WriteIndexSection; a
// header patch (one tag-3 item and a new terminator) written with
// WriteAtPosition over the old terminator; Close marks it complete again.
//
// Nothing is lost to a failure: every write is checked, and a writer that
// failed (or is destroyed before Close) leaves no completed file behind. A
// new file is written to a temporary file that only Close puts in place; an
// append that fails is undone at Close or destruction: the file is cut back
// to its old size and its header area restored, so it is the complete file
// it was before. The system's reason of the first failure that had one
// ("File too large", "No space left on device") is kept for the messages
// of the producers (FailureReason).
#pragma once

#include "EncodedValues.h"
#include "SdfWriteback.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QVector>

#include <atomic>
#include <memory>
#include <vector>

class QFileDevice;
class QIODevice;
class SdfSignalDefinitions;
struct SdfFileInfo;

// The optional list section: items of up to two values, each possibly
// marked (a marked value is not written). The producer owns it; nothing in
// this system interprets it.
class SdfListSection
{
public:
    struct Item
    {
        bool hasFirst = false;
        bool firstMarked = false;
        quint64 first = 0;
        bool hasSecond = false;
        bool secondMarked = false;
        quint32 second = 0;
    };

    QList<Item> items;

    // 0, or -1 at the first short write.
    int Write(QIODevice* device) const;
};

// Selects the header tags: UUID (1), version (2), index offsets (3), info
// offset (4), list offset (5).
struct SdfHeaderFlags
{
    bool uuid = false;
    bool version = false;
    bool indexOffsets = false;
    bool infoOffset = false;
    bool listOffset = false;

    void Clear() { *this = SdfHeaderFlags(); }
    // Tags 1 to 4; the standard header does not reference the list section.
    void SetDefault()
    {
        uuid = version = indexOffsets = infoOffset = true;
        listOffset = false;
    }
};

class SdfHeaderBuilder
{
public:
    static constexpr int AreaSize = 1024;

    void SetIndexOffsets(const QVector<qint64>& offsets) { indexOffsets = offsets; }
    void SetInfoOffset(qint64 offset) { infoOffset = offset; }
    void SetListOffset(qint64 offset) { listOffset = offset; }

    // Encodes the selected tags and the terminating 0 into the builder's
    // buffer. False when they do not fit the header area.
    bool Build(const SdfHeaderFlags& flags, const uchar*& data, int& length);

private:
    uchar buffer[AreaSize + 16];
    int length = 0;
    QVector<qint64> indexOffsets;
    qint64 infoOffset = 0;
    qint64 listOffset = 0;
};

// Collects the block index while blocks arrive and writes the index section
// (signal definitions and block index records). The entries are kept as
// compact codes in one log, in the order the blocks come, and grouped by
// signal and level only when the section is written: a file of a great
// many signals with a block or two each holds a few dozen bytes a block,
// nothing more per signal.
class SdfIndexBuilder
{
public:
    SdfIndexBuilder() = default;
    SdfIndexBuilder(const SdfIndexBuilder&) = delete;
    SdfIndexBuilder& operator=(const SdfIndexBuilder&) = delete;
    ~SdfIndexBuilder();

    void SetDefinitions(const SdfSignalDefinitions* definitions) { this->definitions = definitions; }
    // Enters one written block; false when its values do not fit the codes.
    bool Record(const EncodedBlockInfo& block);
    // 0, or -1 on a short write or values that cannot be coded. The records
    // are grouped in ascending order of signal id and level, each signal's
    // blocks in the order they came.
    int Write(QIODevice* device);
    // Bytes the entries take.
    qint64 HeldBytes() const { return held; }

private:
    class Output;
    // A record by its key (id << 8 | level) and its place in the log
    // (chunk << 32 | offset).
    struct Ref
    {
        quint64 key;
        quint64 place;
        bool operator<(const Ref& other) const { return key != other.key ? key < other.key : place < other.place; }
    };
    int Content(Output& out, const std::vector<Ref>& refs) const;

    const SdfSignalDefinitions* definitions = nullptr;
    // Records back to back: the id (4 bytes) and level (1 byte) as they are,
    // then the codes of offset, size, first timestamp and entry count. A
    // record never crosses into the next chunk.
    std::vector<std::unique_ptr<uchar[]>> chunks;
    std::vector<qint64> chunkUsed;
    qint64 chunkSize = 0;
    qint64 held = 0;
    qint64 recordCount = 0;
};

// Writes one info section.
class SdfInfoWriter
{
public:
    explicit SdfInfoWriter(const SdfFileInfo* info) : info(info) {}
    // 0, or -1 on a short write.
    int Write(QIODevice* device) const;

    // The unit text as the info section carries it: at most 7 UTF-8 bytes,
    // shortened at a character boundary.
    static QByteArray UnitBytes(const QString& unit);

private:
    const SdfFileInfo* info;
};

class SdfFileWriter
{
public:
    static constexpr int HeaderArea = SdfHeaderBuilder::AreaSize;

    SdfFileWriter();
    SdfFileWriter(const SdfFileWriter&) = delete;
    SdfFileWriter& operator=(const SdfFileWriter&) = delete;
    // Without Close: a new file is discarded, an append undone.
    ~SdfFileWriter();

    void SetFileName(const QString& name) { fileName = name; }
    QString FileName() const { return fileName; }
    // Sources of the info and list sections; not owned; may be null.
    void SetFileInfo(const SdfFileInfo* info) { fileInfo = info; }
    void SetListSection(const SdfListSection* list) { listSection = list; }
    // The definitions written into the index section; not owned.
    void SetDefinitions(const SdfSignalDefinitions* definitions);
    int DefinitionCount() const { return definitionCount; }

    // Opens the file. New: writes the 1024 zero bytes of the header area,
    // blocks follow at 1024. Append: marks the file as being written and
    // positions at its end. 0, or -1.
    int Open(bool append);
    bool IsOpen() const { return file != nullptr; }
    bool IsAppend() const { return append; }

    // Writes 0x81 at offset 0; -1 when it is not written.
    int MarkInProgress();

    // Appends the block, enters it in the block index and sets its file
    // offset. Thread-safe. -1 on a short write, and for every block after a
    // failure, so that no later offset is wrong.
    int WriteBlock(EncodedBlockInfo& block);
    // Appends a run of blocks with one write: the blocks' data lie back to
    // back in [data, data + size), in this order. Enters each in the block
    // index and sets its file offset. As WriteBlock otherwise.
    int WriteBlocks(const uchar* data, qint64 size, QVector<EncodedBlockInfo>& blocks);

    // Each writes its section at the current position, returned in offset.
    int WriteIndexSection(qint64& offset);
    int WriteInfoSection(qint64& offset);
    // Without a list source: 0, offset unchanged.
    int WriteListSection(qint64& offset);
    // Writes at offset 0 and returns to the current position.
    int WriteHeader(const uchar* data, int length);
    // Writes at offset position - 1 (positions count from 1) and returns to
    // the current position.
    int WriteAtPosition(qint64 position, const uchar* data, int length);

    // Marks the file complete (0x01 at offset 0) and closes it; for a new
    // file this puts it in place. After any failure: nothing is completed, a
    // new file is discarded and an append undone; -1. A writer that is not
    // open: 0, nothing done.
    int Close();

    // A write failed since Open (or Fail was called).
    bool HasFailed() const { return failed.load(); }
    // Records a failure found by the producer; Close then completes nothing.
    void Fail() { failed.store(true); }
    // The system's reason of the first failed open, write, flush or rename
    // since Open ("File too large"); empty when nothing failed, or when what
    // failed was not the system's doing (values that do not fit, Fail).
    // From any thread.
    QString FailureReason() const;
    qint64 Position() const { return position; }

private:
    int WriteAt(qint64 offset, const uchar* data, int length);
    int Check(bool ok);
    void KeepReason(const QString& reason);
    void KeepFileReason();
    void Abandon();

    int definitionCount = 0;
    std::unique_ptr<SdfIndexBuilder> indexBuilder;
    const SdfFileInfo* fileInfo = nullptr;
    const SdfListSection* listSection = nullptr;
    QString fileName;
    std::unique_ptr<QFileDevice> file;
    QMutex mutex;
    qint64 position = 0;
    bool append = false;
    qint64 oldSize = 0;       // append: the size to cut back to
    QByteArray oldHeader;     // append: the header area to restore
    std::atomic<bool> failed{false};
    mutable QMutex reasonMutex;  // over reason, kept from any thread
    QString reason;
    SdfWriteback writeback;  // of the blocks
};
