// The ECO flow options of the core insertion section ("EcoFlow" inside
// "CoreInsertion"): whether the flow ends with a bitstream and under which
// file name, and whether a design checkpoint is taken first so that the
// design can be restored when the flow fails. The options belong to the
// project, not to one IP configuration: the core insertion section neither
// copies, compares nor clears them.
#pragma once

#include <QString>

class QDomDocument;
class QDomElement;

class CfgDBEcoFlow
{
public:
    bool BitstreamEnable() const { return bitstreamEnable; }
    void SetBitstreamEnable(bool flag) { bitstreamEnable = flag; }
    const QString& BitstreamFileName() const { return bitstreamFileName; }
    void SetBitstreamFileName(const QString& fileName) { bitstreamFileName = fileName; }
    bool DesignCheckpointEnable() const { return designCheckpointEnable; }
    void SetDesignCheckpointEnable(bool flag) { designCheckpointEnable = flag; }

    bool operator==(const CfgDBEcoFlow& other) const
    {
        return bitstreamEnable == other.bitstreamEnable && bitstreamFileName == other.bitstreamFileName &&
               designCheckpointEnable == other.designCheckpointEnable;
    }
    bool operator!=(const CfgDBEcoFlow& other) const { return !(*this == other); }

    // Appends an "EcoFlow" element to the parent ("CoreInsertion").
    void WriteXml(QDomDocument& doc, QDomElement& parent) const;
    // A child element that is missing leaves its fields as they are.
    void ReadXml(const QDomElement& element);

private:
    bool bitstreamEnable = true;
    QString bitstreamFileName;
    bool designCheckpointEnable = false;
};
