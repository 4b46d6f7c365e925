// The wave configuration file (.cfg) read straight from its bytes, in the
// plain form the viewer writes: elements with attributes and blanks between
// them, nothing else. A layout of a million rows is some 50 MB of elements
// of two attributes each; the general XML reader decodes all of it to
// UTF-16 and makes strings of every name and value, which took most of the
// read. Here a value becomes a string only when asked for, and a plain
// number is read where it lies.
//
// Anything the plain form does not hold - a comment, a processing
// instruction, text, a CDATA section, a document type with declarations,
// another encoding than UTF-8, a name with a prefix or beyond ASCII, an
// entity other than the five predefined ones, a tab or line end inside a
// value, bytes that are no UTF-8 anywhere in what was read - and any error
// of the markup ends the read with Other: the file is then read again from
// its start by the general reader, which judges it as it always has. So the plain reader
// never refuses a file, and never reads one otherwise than the general
// reader would: it takes a part of what that one takes, and gives the same
// elements and values for it.
#pragma once

#include "CfgFileReader.h"

#include <QtGlobal>

#include <string>
#include <vector>

class QIODevice;
class CfgPlainXml;

// The attributes of the element the plain reader is at, valid until its
// next step.
class CfgPlainAttributes : public CfgAttributes
{
public:
    explicit CfgPlainAttributes(const CfgPlainXml& xml) : xml(xml) {}
    bool Has(QLatin1String name) const override;
    QString Text(QLatin1String name) const override;
    quint32 UInt(QLatin1String name) const override;
    qint32 Int(QLatin1String name) const override;
    quint64 UInt64(QLatin1String name) const override;
    bool ParsedUInt(QLatin1String name, quint32* value) const override;
    void Parts(QLatin1String name, const std::function<bool(const QStringRef& part)>& part) const override;

private:
    struct Found;
    bool Find(QLatin1String name, Found* found) const;

    const CfgPlainXml& xml;
};

class CfgPlainXml
{
public:
    enum Token {
        StartElement,
        EndElement,  // also after the start of an empty element
        EndDocument,  // the root element ended, nothing but blanks after it
        Other,  // not the plain form, or no well-formed XML: the general reader must read the file
    };

    explicit CfgPlainXml(QIODevice& device);
    CfgPlainXml(const CfgPlainXml&) = delete;
    CfgPlainXml& operator=(const CfgPlainXml&) = delete;

    // The start of the file up to the root element's start tag: an optional
    // UTF-8 byte order mark, an optional XML declaration (version 1.0, no
    // other encoding than UTF-8), blanks, an optional document type of a
    // name alone, blanks, the root's start tag. False when the file does not
    // begin so.
    bool Prologue();
    bool HasDocumentType() const { return hasDocumentType; }
    const std::string& DocumentTypeName() const { return documentType; }

    // The next element's start or end. After Prologue the root element is
    // open; its end is the last EndElement.
    Token Next();
    // The element's name (ASCII) at StartElement; the root's after Prologue.
    QLatin1String Name() const;
    const CfgAttributes& Attributes() const { return attributes; }
    // The bytes of the file read up to here.
    qint64 Position() const { return dropped + qint64(at); }
    // Whether the next bytes of the file (that many, or up to its end) are
    // UTF-8, read if need be. The general reader decodes the file ahead of
    // the element it gives (8 KiB at a time) and stops at bytes that are
    // none: before a refusal of an element is given, the bytes after it
    // must be known to be UTF-8, or the general reader may answer
    // otherwise.
    bool EncodedAhead(size_t bytes);

private:
    friend class CfgPlainAttributes;
    struct Attribute
    {
        size_t nameAt;
        size_t nameSize;
        size_t valueAt;
        size_t valueSize;
        bool plain;  // ASCII without references: the bytes are the text
    };
    enum Step { Done, NeedMore, NotPlain };

    // More bytes after the unread ones; false at the end of the file, on a
    // read error or at bytes that are no UTF-8 (failed then). The unread
    // bytes may move.
    bool More();
    // Blanks skipped; NeedMore at the end of the bytes read so far.
    Step SkipBlanks(size_t& from) const;
    Step ParseName(size_t& from, size_t* size) const;
    Step ParseValue(size_t& from, Attribute& attribute) const;
    // Blanks, '=', blanks and the quoted value after an attribute's name.
    Step ParseAssigned(size_t& from, Attribute& attribute) const;
    Step ParseReference(size_t& from) const;
    Step ParseStartTag(size_t from);
    Step ParseEndTag(size_t from);
    Step ParseDeclaration(size_t from);
    Step ParseDocumentType(size_t from);
    // Runs a step from the unread bytes until it needs no more of them.
    template <typename Parse>
    Step Run(Parse parse);
    const char* Bytes(size_t offset) const { return buffer.data() + offset; }

    QIODevice& device;
    std::vector<char> buffer;
    size_t at = 0;      // the first unread byte
    size_t filled = 0;  // bytes of the buffer read from the file
    qint64 dropped = 0;  // bytes of the file before the buffer's first
    bool ended = false;  // the file is read to its end
    bool failed = false;  // a read failed, or bytes are no UTF-8
    size_t checked = 0;  // the bytes of the buffer known to be UTF-8
    bool hasDocumentType = false;
    std::string documentType;
    bool closePending = false;  // an empty element's end comes next
    bool rootEnded = false;
    size_t nameAt = 0, nameSize = 0;  // of the last start tag
    std::vector<Attribute> list;
    std::vector<std::string> open;  // names of the open elements
    size_t depth = 0;  // of open that are in use
    CfgPlainAttributes attributes;
};
