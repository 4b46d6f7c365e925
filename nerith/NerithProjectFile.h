// The Nerith project file (.ner), XML: the root "Nerith" with the uuid that
// marks the file kind, one empty "Syrinth" element per tab (tabName,
// dataBase, id) and one "DockState" element whose "state" is the docking
// library's layout bytes in lower-case hex:
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <Nerith uuid="5cc5eea6-85e2-417b-94f3-8c608c40c1e8">
//     <Syrinth tabName="foo" dataBase="data/foo.sdf" id="1"/>
//     <DockState state="00ab..."/>
//   </Nerith>
//
// This is the format alone, over a device: the tabs are made and the
// layout restored by NerithConfig.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QIODevice;

namespace NerithProjectFile {

extern const char* const Uuid;

// The most tabs a project may name: each opens a viewer of its own, and a
// file of many thousands (a hand-made or damaged one) would hold the window
// for minutes and take gigabytes.
constexpr int MaxTabs = 1000;

struct Tab
{
    QString tabName;
    QString dataBase;  // as stored: relative to the project's folder, or absolute
    int id = 0;
};

struct Document
{
    enum Kind {
        NotNerith,  // no root read: a foreign root, or something before it
        WrongUuid,  // a Nerith root of another file kind
        NoUuid,     // a Nerith root without uuid: read, yet reported as not valid
        Valid,
    };
    Kind kind = NotNerith;
    // Not well-formed XML (cut short, damaged): nothing of it may be used.
    bool damaged = false;
    // More "Syrinth" elements than MaxTabs: the reading stopped there, and
    // nothing of it may be used.
    bool tooManyTabs = false;
    QList<Tab> tabs;  // in file order, at any depth below the root
    bool hasDockState = false;
    QByteArray dockState;
};

// Reads a whole document. Only the first token after the XML declaration
// may be the root: a comment or processing instruction before it leaves
// the document NotNerith.
Document Read(QIODevice& device);

// Writes the document (automatic formatting, indent 2); false when the
// device refused the bytes.
bool Write(QIODevice& device, const QList<Tab>& tabs, const QByteArray& dockState);

// Two lower-case hexadecimal digits per byte, in byte order.
QString ToHex(const QByteArray& bytes);
// Each pair of characters (the last may stand alone) read as one byte,
// upper or lower case; a pair that is no hexadecimal number gives 0.
QByteArray FromHex(const QString& text);

}  // namespace NerithProjectFile
