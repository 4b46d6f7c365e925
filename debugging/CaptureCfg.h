// Writes the capture configuration document (root element "CaptureCfg")
// and the unit-side record of each capture unit of a target from the
// project's records, and sends the pair to the unit. Built on the stack for
// one configuring step; reads the project at the moment it runs.
//
// The transfer mode changes its encoding on the way: the project keeps 0
// for burst and anything else for stream, the document 1 burst, 2 stream.
#pragma once

#include "CaptureConfigDrune.h"
#include "CaptureTarget.h"

#include "common/ZarRes.h"

#include <QList>

class CfgDBCaptureSettings;
class CfgDBCaptureUnit;
class CfgDBCaptureUnitSettings;
class CfgDBCaptureUnitSignal;
class CfgDBCaptureUnits;
class CfgDBCoreInsertion;
class CfgDBDataGroup;
class CfgDBDesignDebugging;
class CfgDBEquation;
class CfgDBEquationTerm;
class DruneIntf;
class QDomDocument;
class QDomElement;

class CaptureCfg
{
public:
    // The identity of the document type, the root's id attribute.
    static const char* const DocumentId;

    // None is owned. druneIntf may be null for writing only.
    CaptureCfg(CfgDBCoreInsertion* coreInsertion, CfgDBDesignDebugging* designDebugging, DruneIntf* druneIntf);

    // For every capture unit of the target in order: writes the document
    // and the record and sends both; a refusal does not stop the others.
    ZarRes Configure(const CaptureTarget& target);

    // The document and the record of one capture unit, as Configure sends
    // them. False (nothing written) when the project has no settings,
    // capture unit or selected data group at that index.
    bool Write(qint32 captureUnitIndex, QByteArray& document, CaptureConfigDrune& record);

    // The trigger latency: a base of 19 for the standard IP, 13 for the
    // extended-width IP (0 for another type), plus the unit's pipes, plus 2
    // for the extended-width IP with data resynchronisation.
    static quint32 TriggerLatency(quint32 ipType, qint32 nrOfPipes, bool dataResync);

private:
    bool SelectCaptureUnit(qint32 index);
    void WriteCaptureUnitConfig(QDomDocument& doc, QDomElement& parent);
    void WriteDataGroupSettings(QDomDocument& doc, QDomElement& parent);
    void WriteTriggerSettings(QDomDocument& doc, QDomElement& parent);
    void WriteTriggerEquation(QDomDocument& doc, QDomElement& parent, const CfgDBEquation& equation);
    void WriteQualificationEquation(QDomDocument& doc, QDomElement& parent, const CfgDBEquation& equation);
    void WriteEquation(QDomDocument& doc, QDomElement& element, const CfgDBEquation& equation);
    void WriteEquationTerm(QDomDocument& doc, QDomElement& parent, const QString& name,
                           const CfgDBEquationTerm& term);
    void WriteOutputEquation(QDomDocument& doc, QDomElement& parent, const CfgDBEquation& equation);
    void WriteCaptureControlSettings(QDomDocument& doc, QDomElement& parent);
    void FillDruneConfig(CaptureConfigDrune& record);

    CfgDBCoreInsertion* coreInsertion;
    CfgDBDesignDebugging* designDebugging;
    DruneIntf* druneIntf;

    qint32 captureUnitIndex = 0;
    CfgDBCaptureUnitSettings* unitSettings = nullptr;
    qint32 dataGroupIndex = 0;
    CfgDBCaptureUnits* captureUnits = nullptr;
    CfgDBCaptureUnit* captureUnit = nullptr;
    CfgDBDataGroup* dataGroup = nullptr;
    QList<CfgDBCaptureUnitSignal*> groupSignals;
    CfgDBCaptureSettings* captureSettings = nullptr;

    // Kept while writing, for the record.
    quint64 nrOfCaptures = 0;
    bool manualDataDownload = false;
    bool disableWaveEncoding = false;
    quint64 triggerPosition = 0;
};
