// Opens a signal database file for the decoder: checks it, reads the header,
// every index section and the info section into the structures the decoder
// lends, and keeps the file open with a read window for the blocks.
#pragma once

#include "common/ZarLog.h"

#include <QObject>

#include <memory>

class SdfFile;
class ZarFile;
class SdfReadWindow;
class SdfSignalTable;
class SdfBlockIndex;
struct SdfFileInfo;
class FileHeaderDecoder;
class FileIndexDecoder;
class FileInfoDecoder;

class FileReader : public QObject
{
    Q_OBJECT
public:
    FileReader(SdfSignalTable* table, SdfBlockIndex* index, SdfFileInfo* info, QObject* parent = nullptr);
    ~FileReader() override;

    // A code of SdfResult: Ok, Failed (cannot be opened or read),
    // NotSignalDatabase, Corrupt (also while still being written),
    // NewerFormat, or one of the damaged-header codes.
    int Open(const SdfFile* file);
    // After the open file was appended to (a bus edit writes a new index
    // section and adds the header's entry for it): reads the header again
    // and only the index sections that are new, into the same tables. A
    // code of SdfResult; on a failure the tables may hold part of it, and
    // the file must be opened again.
    int ReadAppended();
    void Close();
    bool IsOpen() const { return file != nullptr; }

    QString FileName() const;
    // Why the last Open failed before anything was read, for a local file
    // that does not open for reading or is no regular file (the system's
    // reason, or what it is: "It is a pipe, not a regular file."); empty
    // otherwise.
    QString OpenFailure() const { return openFailure; }
    int HeaderEnd() const { return headerEnd; }
    SdfReadWindow* Window() const { return window.get(); }
    ZarFile* File() const { return file.get(); }

Q_SIGNALS:
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

private:
    int ReadIndexSections();
    int CheckBlocks() const;

    std::unique_ptr<ZarFile> file;
    QString openFailure;
    std::unique_ptr<SdfReadWindow> window;
    int headerEnd = 0;
    SdfSignalTable* table;
    std::unique_ptr<FileHeaderDecoder> headerDecoder;
    SdfBlockIndex* index;
    std::unique_ptr<FileIndexDecoder> indexDecoder;
    SdfFileInfo* info;
    std::unique_ptr<FileInfoDecoder> infoDecoder;
};
