// Unpacking of the debug core's HDL archive (a zip file) into a folder.
#pragma once

#include <QString>
#include <QByteArray>
#include <QStringList>

// Unpacks every entry of the zip file into the folder, keeping the entry
// paths. Refuses the whole archive, before writing anything, when an entry
// would leave the folder: an absolute name, a ".." step, or a link. False
// with a reason in error (when given) on refusal, when the archive cannot
// be read, or when a file cannot be written (files already written stay).
bool ExtractZipInto(const QString& archivePath, const QString& folder, QString* error = nullptr);

// The entry names of a zip file exactly as stored; false when the file
// cannot be read or its directory is damaged.
bool ZipEntryNames(const QString& archivePath, QStringList* names);

// Whether a zip entry name stays inside the folder it is unpacked into.
bool ZipEntryStaysInside(const QString& name);

// The template rule of the archive: a template is read whole and deleted
// before its filled text is written, so a failed write leaves neither.
// False when the template cannot be opened.
bool TakeTemplate(const QString& path, QByteArray* text);
// Writes the bytes through a temporary file; false when it fails.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes);
