// The "System" section of the project file and of every archive: written
// empty, read as nothing. The one value it holds in memory has no form in the
// file. Plain value record.
#pragma once

#include <QtGlobal>

class QDomDocument;
class QDomElement;

class CfgDBSystem
{
public:
    static constexpr qint64 DefaultValue = 8192;

    qint64 Value() const { return value; }
    void SetValue(qint64 v) { value = v; }
    void Reset() { value = DefaultValue; }

    bool operator==(const CfgDBSystem& other) const { return value == other.value; }
    bool operator!=(const CfgDBSystem& other) const { return !(*this == other); }

    // Appends an empty "System" element.
    void WriteXml(QDomDocument& doc, QDomElement& parent) const;
    // Keeps nothing of the element (older files hold "Device" children).
    void ReadXml(const QDomElement& element);

private:
    qint64 value = DefaultValue;
};
