// The process's device database: Xilinx families, parts and package pins,
// read-only data shipped beside the program as the zip archive "Fpga.db" or
// as the same XML files in the folder "FpgaDb" (the archive wins when both
// exist). Families and parts are read once by Open; the pins of a part are
// read the first time a caller needs them. GUI thread only.
#pragma once

#include "FpgaFamily.h"

#include <QString>

class FpgaDb : public FpgaFamilyList
{
    Q_OBJECT
public:
    static FpgaDb* Instance();

    // The process uses Instance(); separate databases serve tools and tests.
    explicit FpgaDb(QObject* parent = nullptr);

    // Stores the path of the top file and appends its families and parts
    // (it does not clear first). Always 0: a missing or damaged database
    // leaves the lists empty, and lookups then find nothing.
    int Open(const QString& topFilePath);
    // Open on the database of a program folder (TopFilePath of the folder).
    int OpenFolder(const QString& programFolder);
    const QString& Path() const { return path; }

    // "<folder>/FpgaDb/FpgaDb.xml"
    static QString TopFilePath(const QString& programFolder);
    // "Fpga.db" in the folder above the top file's folder; empty when that
    // folder has no parent.
    static QString ArchivePath(const QString& topFilePath);
    // Whether a program folder holds the database in either form.
    static bool FilesPresent(const QString& programFolder);

public Q_SLOTS:
    // Reads the pin file of the named part into that part.
    void UsingPartSlot(const QString& part);

private:
    QString path;
};
