// One file interface over a local file and a file in the unit's storage, so
// that readers of signal databases and wave configurations need not care.
#pragma once

#include "RemoteFileIntf.h"
#include "ZarLog.h"

#include <QFile>
#include <QIODevice>

class ZarFile
{
public:
    virtual ~ZarFile() = default;
    virtual QString fileName() const = 0;
    virtual bool setFileName(const QString& name) = 0;
    virtual bool open(QIODevice::OpenMode mode) = 0;
    virtual qint64 size() const = 0;
    virtual void close() = 0;
    virtual bool exists() const = 0;
    virtual bool remove() = 0;
    virtual qint64 read(char* data, qint64 maxSize) = 0;
    virtual QByteArray readAll() = 0;
    virtual qint64 write(const char* data, qint64 size) = 0;
    virtual uchar* map(qint64 offset, qint64 size) = 0;
};

class ZarFileLocal : public ZarFile, public QFile
{
public:
    ZarFileLocal() = default;
    explicit ZarFileLocal(const QString& name) : QFile(name), name(name) {}
    ~ZarFileLocal() override;

    // The name given, also once the file was opened by its descriptor
    // (OpenRegular), which leaves QFile without one.
    QString fileName() const override { return QFile::fileName().isEmpty() ? name : QFile::fileName(); }
    bool setFileName(const QString& fileName) override
    {
        QFile::setFileName(fileName);
        name = fileName;
        return true;
    }
    // Opens the named file for reading only when it is a regular file,
    // without waiting on a pipe (ZarOpenRegularFile); false with why.
    bool OpenRegular(QString* why);
    bool open(QIODevice::OpenMode mode) override { return QFile::open(mode); }
    qint64 size() const override { return QFile::size(); }
    // Closed, the file goes by its name again.
    void close() override;
    bool exists() const override { return QFile::exists(); }
    bool remove() override { return QFile::remove(); }
    qint64 read(char* data, qint64 maxSize) override { return QIODevice::read(data, maxSize); }
    QByteArray readAll() override { return QIODevice::readAll(); }
    qint64 write(const char* data, qint64 size) override { return QIODevice::write(data, size); }
    uchar* map(qint64 offset, qint64 size) override { return QFileDevice::map(offset, size); }

private:
    QString name;
};

class ZarFileRemote : public QIODevice, public ZarFile
{
    Q_OBJECT
public:
    explicit ZarFileRemote(RemoteFileIntf* remote);
    ~ZarFileRemote() override;

    QString fileName() const override { return name; }
    bool setFileName(const QString& fileName) override;
    bool open(QIODevice::OpenMode mode) override;
    qint64 size() const override;
    void close() override;
    bool exists() const override;
    bool remove() override;
    qint64 read(char* data, qint64 maxSize) override;
    QByteArray readAll() override;
    qint64 write(const char* data, qint64 size) override;
    uchar* map(qint64 offset, qint64 size) override;
    bool ReadChunks(const RemoteFileChunkList& chunks);

    qint32 Handle() const { return handle; }
    bool isSequential() const override { return true; }

Q_SIGNALS:
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    // Logs the result once when it failed; true when it failed.
    bool Report(ZarRes& res) const;
    void FreeMap();

    RemoteFileIntf* remote;
    QString name;
    qint32 handle = -1;
    uchar* mapBuffer = nullptr;
    qint64 mapSize = 0;
};
