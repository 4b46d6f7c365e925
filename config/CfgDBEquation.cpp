#include "CfgDBEquation.h"

#include "CfgDBDataGroup.h"
#include "CfgDBProbesDictionary.h"
#include "CfgDBXml.h"

#include <QDomDocument>
#include <QDomElement>
#include <QHash>

namespace {

const QString BinRadix = QStringLiteral("bin");
const QString DecRadix = QStringLiteral("dec");
const QString HexRadix = QStringLiteral("hex");
const QString SdecRadix = QStringLiteral("sdec");

const QStringList& OperationTexts()
{
    static const QStringList texts{QStringLiteral("=="),    QStringLiteral("!="), QStringLiteral(" >"),
                                   QStringLiteral(" <"),    QStringLiteral(">="), QStringLiteral("<="),
                                   QStringLiteral("[...]"), QStringLiteral("![...]")};
    return texts;
}

}  // namespace

// --- CfgDBEquationSignal ---

CfgDBEquationSignal::CfgDBEquationSignal(CfgDBProbesDictionary* dictionary)
    : probesDictionary(dictionary), value1Radix(HexRadix), value2Radix(HexRadix)
{
}

QStringList CfgDBEquationSignal::Operations()
{
    return OperationTexts();
}

void CfgDBEquationSignal::SetProbe(CfgDBProbe* value)
{
    probe = value;
    if (!probe)
        return;
    const int width = probe->Width();
    value1 = QString(qMax((width + 3) / 4, 0), QLatin1Char('X'));
    value2 = value1;
    value1Radix = width == 1 ? BinRadix : HexRadix;
    value2Radix = value1Radix;
}

QString CfgDBEquationSignal::ToBinary(const QString& value, const QString& radix) const
{
    if (!probe)
        return QString();
    const int width = probe->Width();
    QString result;
    if (radix == BinRadix)
        return value;
    int code = -1;
    if (radix == DecRadix)
        code = digits.DecToBin(value, result, width);
    else if (radix == SdecRadix)
        code = digits.SdecToBin(value, result, width);
    else if (radix == HexRadix)
        code = digits.HexToBin(value, result, width);
    if (code == 0)
        return result;
    return QString();
}

QString CfgDBEquationSignal::Value1Binary() const
{
    return ToBinary(value1, value1Radix);
}

QString CfgDBEquationSignal::Value2Binary() const
{
    return ToBinary(value2, value2Radix);
}

bool CfgDBEquationSignal::operator==(const CfgDBEquationSignal& other) const
{
    // Within one dictionary a condition names a probe object; across two
    // (a project and its saved state, two archives) it names a probe id,
    // whose name and width the dictionaries' own comparison covers.
    bool sameProbe = false;
    if (probesDictionary == other.probesDictionary)
        sameProbe = probe == other.probe;
    else
        sameProbe = probe && other.probe ? probe->Id() == other.probe->Id() : probe == other.probe;
    return sameProbe && enable == other.enable && operation == other.operation && value1 == other.value1 &&
           value1Radix == other.value1Radix && value2 == other.value2 && value2Radix == other.value2Radix;
}

void CfgDBEquationSignal::WriteXml(QDomDocument& doc, QDomElement& parent) const
{
    QDomElement e = doc.createElement(QStringLiteral("Signal"));
    e.setAttribute(QStringLiteral("Enable"), CfgDBFlagText(enable));
    e.setAttribute(QStringLiteral("ProbeId"), QString::number(probe ? probe->Id() : -1));
    e.setAttribute(QStringLiteral("Operation"), QString::number(operation));
    e.setAttribute(QStringLiteral("Value1"), value1);
    e.setAttribute(QStringLiteral("Value1Radix"), value1Radix);
    e.setAttribute(QStringLiteral("Value2"), value2);
    e.setAttribute(QStringLiteral("Value2Radix"), value2Radix);
    parent.appendChild(e);
}

bool CfgDBEquationSignal::ReadXml(const QDomElement& element)
{
    CfgDBProbe* found =
        probesDictionary ? probesDictionary->ProbeById(element.attribute(QStringLiteral("ProbeId")).toInt()) : nullptr;
    if (!found)
        return false;
    SetProbe(found);
    enable = CfgDBFlagAttr(element, QStringLiteral("Enable"));
    operation = element.attribute(QStringLiteral("Operation")).toInt();
    value1 = element.attribute(QStringLiteral("Value1"));
    value1Radix = element.attribute(QStringLiteral("Value1Radix"));
    value2 = element.attribute(QStringLiteral("Value2"));
    value2Radix = element.attribute(QStringLiteral("Value2Radix"));
    // A single bit is always edited and sent in binary.
    if (found->Width() == 1) {
        value1Radix = BinRadix;
        value2Radix = BinRadix;
    }
    return true;
}

// --- CfgDBEquationTerm ---

CfgDBEquationTerm::CfgDBEquationTerm(const QString& name) : name(name) {}

CfgDBEquationTerm::CfgDBEquationTerm(const CfgDBEquationTerm& other) : name(other.name)
{
    *this = other;
}

CfgDBEquationTerm::~CfgDBEquationTerm()
{
    Clear();
}

CfgDBEquationTerm& CfgDBEquationTerm::operator=(const CfgDBEquationTerm& other)
{
    if (&other == this)
        return *this;
    Clear();
    name = other.name;
    for (const CfgDBEquationSignal* signal : other.signalList)
        signalList.append(new CfgDBEquationSignal(*signal));
    otherEnable = other.otherEnable;
    showLongNames = other.showLongNames;
    captureUnitEnable = other.captureUnitEnable;
    captureUnitInvert = other.captureUnitInvert;
    return *this;
}

bool CfgDBEquationTerm::operator==(const CfgDBEquationTerm& other) const
{
    if (signalList.size() != other.signalList.size())
        return false;
    for (int i = 0; i < signalList.size(); ++i)
        if (*signalList.at(i) != *other.signalList.at(i))
            return false;
    return otherEnable == other.otherEnable && showLongNames == other.showLongNames &&
           captureUnitEnable == other.captureUnitEnable && captureUnitInvert == other.captureUnitInvert;
}

void CfgDBEquationTerm::BindToDictionary(CfgDBProbesDictionary* dictionary)
{
    probesDictionary = dictionary;
    if (!dictionary)
        return;
    DeleteWhere([dictionary](const CfgDBEquationSignal* signal) {
        return !signal->Probe() || !dictionary->ProbeById(signal->Probe()->Id());
    });
    for (CfgDBEquationSignal* signal : signalList) {
        signal->SetProbesDictionary(dictionary);
        signal->ReplaceProbe(dictionary->ProbeById(signal->Probe()->Id()));
    }
}

void CfgDBEquationTerm::Clear()
{
    qDeleteAll(signalList);
    signalList.clear();
}

void CfgDBEquationTerm::Reset()
{
    Clear();
    otherEnable = false;
    showLongNames = true;
    captureUnitEnable = 0;
    captureUnitInvert = 0;
}

void CfgDBEquationTerm::AddSignal(CfgDBEquationSignal* signal)
{
    if (signal)
        signalList.append(signal);
}

void CfgDBEquationTerm::RemoveSignalAt(int index)
{
    if (index >= 0 && index < signalList.size())
        delete signalList.takeAt(index);
}

int CfgDBEquationTerm::EnabledSignalCount() const
{
    int count = 0;
    for (const CfgDBEquationSignal* signal : signalList)
        if (signal->Enable())
            ++count;
    return count;
}

CfgDBEquationSignal* CfgDBEquationTerm::FindSignalByProbe(const CfgDBProbe* probe) const
{
    if (!probe)
        return nullptr;
    for (CfgDBEquationSignal* signal : signalList)
        if (signal->Probe() && *signal->Probe() == *probe)
            return signal;
    return nullptr;
}

void CfgDBEquationTerm::DeleteWhere(const std::function<bool(const CfgDBEquationSignal*)>& drop)
{
    // One pass that keeps the order: removing in place would move the rest
    // of the list once per dropped signal.
    QList<CfgDBEquationSignal*> kept;
    kept.reserve(signalList.size());
    for (CfgDBEquationSignal* signal : signalList) {
        if (drop(signal))
            delete signal;
        else
            kept.append(signal);
    }
    signalList.swap(kept);
}

void CfgDBEquationTerm::PruneByGroup(const CfgDBDataGroup& group)
{
    DeleteWhere([&group](const CfgDBEquationSignal* signal) { return !group.ContainsProbe(signal->Probe()); });
}

void CfgDBEquationTerm::PruneByProbes(const QList<CfgDBProbe*>& probes)
{
    QHash<qint32, const CfgDBProbe*> byId;
    for (const CfgDBProbe* probe : probes)
        if (probe)
            byId.insert(probe->Id(), probe);
    DeleteWhere([&byId](const CfgDBEquationSignal* signal) {
        if (!signal->Probe())
            return true;
        const CfgDBProbe* listed = byId.value(signal->Probe()->Id());
        return !listed || listed->Width() != signal->Probe()->Width();
    });
}

void CfgDBEquationTerm::PruneByIds(const QList<qint32>& ids)
{
    PruneByIdSet(QSet<qint32>(ids.cbegin(), ids.cend()));
}

void CfgDBEquationTerm::PruneByIdSet(const QSet<qint32>& ids)
{
    DeleteWhere([&ids](const CfgDBEquationSignal* signal) {
        return !signal->Probe() || !ids.contains(signal->Probe()->Id());
    });
}

void CfgDBEquationTerm::WriteXml(QDomDocument& doc, QDomElement& parent) const
{
    QDomElement root = doc.createElement(name);
    QDomElement list = doc.createElement(QStringLiteral("Signals"));
    for (const CfgDBEquationSignal* signal : signalList)
        signal->WriteXml(doc, list);
    root.appendChild(list);

    QDomElement others = doc.createElement(QStringLiteral("OtherCaptureUnits"));
    others.setAttribute(QStringLiteral("Enable"), CfgDBFlagText(otherEnable));
    others.setAttribute(QStringLiteral("ShowLongNames"), CfgDBFlagText(showLongNames));
    others.setAttribute(QStringLiteral("CaptureUnitEnable"), QString::number(captureUnitEnable));
    others.setAttribute(QStringLiteral("CaptureUnitInvert"), QString::number(captureUnitInvert));
    root.appendChild(others);

    parent.appendChild(root);
}

void CfgDBEquationTerm::ReadXml(const QDomElement& element)
{
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == QLatin1String("Signals")) {
            for (QDomElement s = e.firstChildElement(QStringLiteral("Signal")); !s.isNull();
                 s = s.nextSiblingElement(QStringLiteral("Signal"))) {
                auto* signal = new CfgDBEquationSignal(probesDictionary);
                if (signal->ReadXml(s))
                    signalList.append(signal);
                else
                    delete signal;
            }
        } else if (e.tagName() == QLatin1String("OtherCaptureUnits")) {
            otherEnable = CfgDBFlagAttr(e, QStringLiteral("Enable"));
            showLongNames = CfgDBFlagAttr(e, QStringLiteral("ShowLongNames"));
            captureUnitEnable = e.attribute(QStringLiteral("CaptureUnitEnable")).toInt();
            captureUnitInvert = e.attribute(QStringLiteral("CaptureUnitInvert")).toInt();
        }
    }
}

// --- CfgDBEquation ---

CfgDBEquation::CfgDBEquation(const QString& name) : name(name) {}

CfgDBEquation::CfgDBEquation(const CfgDBEquation& other) : name(other.name)
{
    *this = other;
}

CfgDBEquation& CfgDBEquation::operator=(const CfgDBEquation& other)
{
    if (&other == this)
        return *this;
    name = other.name;
    andTerm = other.andTerm;
    orTerm = other.orTerm;
    output = other.output;
    return *this;
}

bool CfgDBEquation::operator==(const CfgDBEquation& other) const
{
    return name == other.name && andTerm == other.andTerm && orTerm == other.orTerm && output == other.output;
}

void CfgDBEquation::Clear()
{
    andTerm.Reset();
    orTerm.Reset();
    output = CfgDBOutputEquation();
}

void CfgDBEquation::SetProbesDictionary(CfgDBProbesDictionary* dictionary)
{
    andTerm.SetProbesDictionary(dictionary);
    orTerm.SetProbesDictionary(dictionary);
}

void CfgDBEquation::BindToDictionary(CfgDBProbesDictionary* dictionary)
{
    andTerm.BindToDictionary(dictionary);
    orTerm.BindToDictionary(dictionary);
}

void CfgDBEquation::WriteXml(QDomDocument& doc, QDomElement& parent) const
{
    QDomElement root = doc.createElement(name);
    andTerm.WriteXml(doc, root);
    orTerm.WriteXml(doc, root);

    QDomElement out = doc.createElement(QStringLiteral("OutputEquation"));
    out.setAttribute(QStringLiteral("EnableAndInput"), CfgDBFlagText(output.EnableAndInput));
    out.setAttribute(QStringLiteral("InvertAndInput"), CfgDBFlagText(output.InvertAndInput));
    out.setAttribute(QStringLiteral("EnableOrInput"), CfgDBFlagText(output.EnableOrInput));
    out.setAttribute(QStringLiteral("InvertOrInput"), CfgDBFlagText(output.InvertOrInput));
    out.setAttribute(QStringLiteral("CombineWithAnd"), CfgDBFlagText(output.CombineWithAnd));
    out.setAttribute(QStringLiteral("InvertCombined"), CfgDBFlagText(output.InvertCombined));
    out.setAttribute(QStringLiteral("MaskWithQualification"), CfgDBFlagText(output.MaskWithQualification));
    root.appendChild(out);

    parent.appendChild(root);
}

void CfgDBEquation::ReadXml(const QDomElement& element)
{
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (tag == QLatin1String("AndEquation")) {
            andTerm.ReadXml(e);
        } else if (tag == QLatin1String("OrEquation")) {
            orTerm.ReadXml(e);
        } else if (tag == QLatin1String("OutputEquation")) {
            output.EnableAndInput = CfgDBFlagAttr(e, QStringLiteral("EnableAndInput"));
            output.InvertAndInput = CfgDBFlagAttr(e, QStringLiteral("InvertAndInput"));
            output.EnableOrInput = CfgDBFlagAttr(e, QStringLiteral("EnableOrInput"));
            output.InvertOrInput = CfgDBFlagAttr(e, QStringLiteral("InvertOrInput"));
            output.CombineWithAnd = CfgDBFlagAttr(e, QStringLiteral("CombineWithAnd"));
            output.InvertCombined = CfgDBFlagAttr(e, QStringLiteral("InvertCombined"));
            output.MaskWithQualification = CfgDBFlagAttr(e, QStringLiteral("MaskWithQualification"));
        }
    }
}
