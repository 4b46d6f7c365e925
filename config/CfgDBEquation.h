// Trigger and qualification equations of a data group (inside
// "TriggerSettings" of the design debugging section). Both have the same
// shape: an AND term and an OR term, each a list of signal conditions (a
// probe compared with a value, or with a range of two values, in a radix)
// plus the trigger outputs of the other capture units, and an output stage
// that enables, inverts and combines the two terms. The capture
// configuration sent to the unit takes the conditions' values as binary
// texts. Used on the GUI thread only.
#pragma once

#include "debugging/RadixDigits.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class CfgDBDataGroup;
class CfgDBProbe;
class CfgDBProbesDictionary;
class QDomDocument;
class QDomElement;

class CfgDBEquationSignal
{
public:
    // Indexes into Operations().
    enum Operation {
        Equal = 0,
        NotEqual = 1,
        Greater = 2,
        Less = 3,
        GreaterOrEqual = 4,
        LessOrEqual = 5,
        InRange = 6,
        OutOfRange = 7
    };

    explicit CfgDBEquationSignal(CfgDBProbesDictionary* dictionary = nullptr);

    // The operator texts: "==", "!=", " >", " <", ">=", "<=", "[...]",
    // "![...]" (the two comparisons are a blank and the sign).
    static QStringList Operations();

    CfgDBProbesDictionary* ProbesDictionary() const { return probesDictionary; }
    void SetProbesDictionary(CfgDBProbesDictionary* dictionary) { probesDictionary = dictionary; }
    CfgDBProbe* Probe() const { return probe; }
    // A probe resets both values to "don't care" ("X" per hexadecimal digit)
    // and both radixes to "bin" for one bit, "hex" otherwise.
    void SetProbe(CfgDBProbe* value);
    // The probe object alone, values and radixes untouched (rebinding).
    void ReplaceProbe(CfgDBProbe* value) { probe = value; }

    bool Enable() const { return enable; }
    void SetEnable(bool flag) { enable = flag; }
    int Operation() const { return operation; }
    void SetOperation(int value) { operation = value; }
    const QString& Value1() const { return value1; }
    void SetValue1(const QString& text) { value1 = text; }
    const QString& Value1Radix() const { return value1Radix; }
    void SetValue1Radix(const QString& radix) { value1Radix = radix; }
    const QString& Value2() const { return value2; }
    void SetValue2(const QString& text) { value2 = text; }
    const QString& Value2Radix() const { return value2Radix; }
    void SetValue2Radix(const QString& radix) { value2Radix = radix; }

    // The value as "0"/"1" (and per-bit symbols) text of the probe's width:
    // "bin" as it stands, "dec" and "hex" converted; empty for another
    // radix, a value the radix does not accept, or no probe.
    QString Value1Binary() const;
    QString Value2Binary() const;

    // The same probe and the same settings. Signals bound to one dictionary
    // must name the same probe object; signals of two different dictionaries
    // (a project and its saved state or its archives) the same probe id.
    bool operator==(const CfgDBEquationSignal& other) const;
    bool operator!=(const CfgDBEquationSignal& other) const { return !(*this == other); }

    // Appends a "Signal" element to the parent ("Signals").
    void WriteXml(QDomDocument& doc, QDomElement& parent) const;
    // False when the dictionary holds no probe of the element's id; the
    // signal is then unusable.
    bool ReadXml(const QDomElement& element);

private:
    QString ToBinary(const QString& value, const QString& radix) const;

    CfgDBProbesDictionary* probesDictionary = nullptr;  // not owned
    CfgDBProbe* probe = nullptr;                        // not owned
    bool enable = true;
    int operation = Equal;
    QString value1;
    QString value1Radix;
    QString value2;
    QString value2Radix;
    RadixDigits digits;
};

// An AND or an OR equation: its conditions and the other capture units'
// trigger outputs.
class CfgDBEquationTerm
{
public:
    explicit CfgDBEquationTerm(const QString& name);
    CfgDBEquationTerm(const CfgDBEquationTerm& other);
    ~CfgDBEquationTerm();

    // The other's name, conditions (same probe objects) and other-unit
    // settings; the conditions held before are deleted.
    CfgDBEquationTerm& operator=(const CfgDBEquationTerm& other);
    // Conditions pairwise and the other-unit settings; not the name.
    bool operator==(const CfgDBEquationTerm& other) const;
    bool operator!=(const CfgDBEquationTerm& other) const { return !(*this == other); }

    const QString& Name() const { return name; }
    CfgDBProbesDictionary* ProbesDictionary() const { return probesDictionary; }
    // New conditions get this dictionary.
    void SetProbesDictionary(CfgDBProbesDictionary* dictionary) { probesDictionary = dictionary; }
    // Binds every condition to the probe of the same id in the dictionary;
    // conditions on ids it lacks are deleted. Null only sets the pointer.
    void BindToDictionary(CfgDBProbesDictionary* dictionary);

    // Deletes the conditions; the other-unit settings stay.
    void Clear();
    // Conditions deleted and the other-unit settings to their defaults.
    void Reset();

    // Takes ownership.
    void AddSignal(CfgDBEquationSignal* signal);
    void RemoveSignalAt(int index);
    CfgDBEquationSignal* SignalAt(int index) const { return signalList.at(index); }
    QList<CfgDBEquationSignal*> Signals() const { return signalList; }
    int SignalCount() const { return signalList.size(); }
    int EnabledSignalCount() const;
    // The first condition whose probe equals the probe (name, id, width).
    CfgDBEquationSignal* FindSignalByProbe(const CfgDBProbe* probe) const;

    // Deletes the conditions on probes the group does not hold.
    void PruneByGroup(const CfgDBDataGroup& group);
    // Deletes the conditions whose probe id is not among the probes, or
    // whose width differs from the listed probe of that id.
    void PruneByProbes(const QList<CfgDBProbe*>& probes);
    // Deletes the conditions whose probe id is not in the list.
    void PruneByIds(const QList<qint32>& ids);
    // The same with the ids as a set (one set for many terms).
    void PruneByIdSet(const QSet<qint32>& ids);

    bool OtherCaptureUnitsEnable() const { return otherEnable; }
    void SetOtherCaptureUnitsEnable(bool flag) { otherEnable = flag; }
    bool ShowLongNames() const { return showLongNames; }
    void SetShowLongNames(bool flag) { showLongNames = flag; }
    int CaptureUnitEnable() const { return captureUnitEnable; }
    void SetCaptureUnitEnable(int value) { captureUnitEnable = value; }
    int CaptureUnitInvert() const { return captureUnitInvert; }
    void SetCaptureUnitInvert(int value) { captureUnitInvert = value; }

    // Appends an element named by the term to the parent (the equation).
    void WriteXml(QDomDocument& doc, QDomElement& parent) const;
    // Appends the conditions of the element whose probes the dictionary
    // holds; the others are dropped.
    void ReadXml(const QDomElement& element);

private:
    void DeleteWhere(const std::function<bool(const CfgDBEquationSignal*)>& drop);

    QString name;
    CfgDBProbesDictionary* probesDictionary = nullptr;  // not owned
    QList<CfgDBEquationSignal*> signalList;             // owned
    bool otherEnable = false;
    bool showLongNames = true;
    int captureUnitEnable = 0;
    int captureUnitInvert = 0;
};

// The output stage of an equation.
struct CfgDBOutputEquation
{
    bool EnableAndInput = true;
    bool InvertAndInput = false;
    bool EnableOrInput = false;
    bool InvertOrInput = false;
    bool CombineWithAnd = true;
    bool InvertCombined = false;
    bool MaskWithQualification = false;

    bool operator==(const CfgDBOutputEquation& other) const
    {
        return EnableAndInput == other.EnableAndInput && InvertAndInput == other.InvertAndInput &&
               EnableOrInput == other.EnableOrInput && InvertOrInput == other.InvertOrInput &&
               CombineWithAnd == other.CombineWithAnd && InvertCombined == other.InvertCombined &&
               MaskWithQualification == other.MaskWithQualification;
    }
    bool operator!=(const CfgDBOutputEquation& other) const { return !(*this == other); }
};

class CfgDBEquation
{
public:
    // "TriggerEquation" or "QualificationEquation", also the element name.
    explicit CfgDBEquation(const QString& name);

    // Name, both terms and the output stage.
    CfgDBEquation& operator=(const CfgDBEquation& other);
    CfgDBEquation(const CfgDBEquation& other);
    bool operator==(const CfgDBEquation& other) const;
    bool operator!=(const CfgDBEquation& other) const { return !(*this == other); }

    // Both terms emptied with their other-unit settings at the defaults, the
    // output stage at its defaults; the names stay.
    void Clear();

    const QString& Name() const { return name; }
    CfgDBEquationTerm& AndTerm() { return andTerm; }
    const CfgDBEquationTerm& AndTerm() const { return andTerm; }
    CfgDBEquationTerm& OrTerm() { return orTerm; }
    const CfgDBEquationTerm& OrTerm() const { return orTerm; }

    const CfgDBOutputEquation& Output() const { return output; }
    void SetOutput(const CfgDBOutputEquation& value) { output = value; }
    bool EnableAndInput() const { return output.EnableAndInput; }
    void SetEnableAndInput(bool flag) { output.EnableAndInput = flag; }
    bool InvertAndInput() const { return output.InvertAndInput; }
    void SetInvertAndInput(bool flag) { output.InvertAndInput = flag; }
    bool EnableOrInput() const { return output.EnableOrInput; }
    void SetEnableOrInput(bool flag) { output.EnableOrInput = flag; }
    bool InvertOrInput() const { return output.InvertOrInput; }
    void SetInvertOrInput(bool flag) { output.InvertOrInput = flag; }
    bool CombineWithAnd() const { return output.CombineWithAnd; }
    void SetCombineWithAnd(bool flag) { output.CombineWithAnd = flag; }
    bool InvertCombined() const { return output.InvertCombined; }
    void SetInvertCombined(bool flag) { output.InvertCombined = flag; }
    bool MaskWithQualification() const { return output.MaskWithQualification; }
    void SetMaskWithQualification(bool flag) { output.MaskWithQualification = flag; }

    // Both terms.
    void SetProbesDictionary(CfgDBProbesDictionary* dictionary);
    void BindToDictionary(CfgDBProbesDictionary* dictionary);

    // Appends an element named by the equation to the parent.
    void WriteXml(QDomDocument& doc, QDomElement& parent) const;
    // Reads into the present terms (the caller clears first); flags that the
    // "OutputEquation" element lacks read as false.
    void ReadXml(const QDomElement& element);

private:
    QString name;
    CfgDBEquationTerm andTerm{QStringLiteral("AndEquation")};
    CfgDBEquationTerm orTerm{QStringLiteral("OrEquation")};
    CfgDBOutputEquation output;
};
