#include "WavesCfgWriteCache.h"

#include "SdfAction.h"
#include "WavesCfg.h"
#include "common/ZarFile.h"
#include "common/ZarSaveFile.h"
#include "sdf/SdfIntf.h"

#include <QDomDocument>
#include <QDomElement>
#include <QMutexLocker>
#include <QXmlStreamWriter>

#include <algorithm>

namespace {

// Writes the element and its contents with the attributes in name order,
// so that a file changes only where the configuration did.
void WriteSorted(QXmlStreamWriter& writer, const QDomElement& element)
{
    const bool empty = element.firstChildElement().isNull();
    if (empty)
        writer.writeEmptyElement(element.tagName());
    else
        writer.writeStartElement(element.tagName());
    const QDomNamedNodeMap map = element.attributes();
    QVector<QPair<QString, QString>> attributes;
    for (int i = 0; i < map.count(); ++i)
        attributes.append({map.item(i).nodeName(), map.item(i).nodeValue()});
    std::sort(attributes.begin(), attributes.end());
    for (const auto& attribute : qAsConst(attributes))
        writer.writeAttribute(attribute.first, attribute.second);
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        WriteSorted(writer, child);
    if (!empty)
        writer.writeEndElement();
}

}  // namespace

WavesCfgWriteCache::WavesCfgWriteCache(QObject* parent) : QObject(parent)
{
    timer.setSingleShot(true);
    timer.setInterval(WriteDelayMs);
    connect(&timer, &QTimer::timeout, this, &WavesCfgWriteCache::WriteThread);
    connect(this, &WavesCfgWriteCache::RequestStartTimer, this, &WavesCfgWriteCache::StartTimer);
    connect(this, &WavesCfgWriteCache::RequestStopTimer, this, &WavesCfgWriteCache::StopTimer);
}

WavesCfgWriteCache::~WavesCfgWriteCache()
{
    // Whatever is pending is written, also when the request that would have
    // started the timer is still on its way from another thread.
    WriteThread();
    Reset();
}

void WavesCfgWriteCache::SetDelay(int ms)
{
    timer.setInterval(ms);
}

bool WavesCfgWriteCache::Pending() const
{
    QMutexLocker lock(&mutex);
    return pending;
}

int WavesCfgWriteCache::WriteCount() const
{
    QMutexLocker lock(&mutex);
    return writes;
}

void WavesCfgWriteCache::Store(WavesCfg* root, bool wait)
{
    QMutexLocker lock(&mutex);
    Q_EMIT RequestStopTimer();
    Snapshot(root);
    if (wait)
        WriteThread();
    else
        Q_EMIT RequestStartTimer();
}

void WavesCfgWriteCache::Flush()
{
    QMutexLocker lock(&mutex);
    if (!pending)
        return;
    Q_EMIT RequestStopTimer();
    WriteThread();
}

void WavesCfgWriteCache::Reset()
{
    QMutexLocker lock(&mutex);
    file.reset();
    actions.reset();
    qDeleteAll(hiddenWaves);
    hiddenWaves.clear();
    qDeleteAll(objects);
    objects.clear();
    nrOfSamples = 0;
    shortSignalNames = false;
    firstSample = lastSample = 0;
    sdfUnit.clear();
    viewerUnit.clear();
    pending = false;
}

void WavesCfgWriteCache::Snapshot(WavesCfg* root)
{
    if (pending)
        Reset();
    SdfIntf* sdf = root->Sdf();
    if (!sdf || !sdf->WaveConfigFile())
        return;
    int error = 0;
    file = root->OpenCfgFile(&error);
    if (!file)
        return;
    CloneTree(root);
    pending = true;
}

QByteArray WavesCfgWriteCache::DocumentOf(WavesCfg* root)
{
    QMutexLocker lock(&mutex);
    // Whatever this cache still had to write goes first.
    WriteThread();
    Reset();
    CloneTree(root);
    const QByteArray bytes = Document();
    Reset();
    return bytes;
}

void WavesCfgWriteCache::CloneTree(WavesCfg* root)
{
    QMutexLocker treeLock(&root->cfgLock);
    actions = std::make_unique<SdfActionTree>(root->Actions());
    nrOfSamples = root->NrOfSamples();
    shortSignalNames = root->ShortSignalNames();
    firstSample = root->FirstSample();
    lastSample = root->LastSample();
    sdfUnit = root->SdfUnit();
    viewerUnit = root->ViewerUnit();
    const HiddenWavesCfg& hidden = root->HiddenWaves();
    for (const CfgObject* object : root->Children()) {
        // A wave that is also hidden is written among the hidden waves only.
        if (object->Type() == CfgObject::Wave && hidden.Find(static_cast<const WaveCfg*>(object)->SignalId()))
            continue;
        objects.append(object->Clone());
    }
    for (const WaveCfg* wave : hidden.Waves())
        hiddenWaves.append(static_cast<WaveCfg*>(wave->Clone()));
}

QByteArray WavesCfgWriteCache::Document()
{
    QDomDocument document(QStringLiteral("SdbCfg"));
    QDomElement root = document.createElement(QStringLiteral("Root"));
    document.appendChild(root);
    QDomElement global = document.createElement(QStringLiteral("Global"));
    global.setAttribute(QStringLiteral("ShortSignalNames"), shortSignalNames ? 1 : 0);
    if (firstSample != 0)
        global.setAttribute(QStringLiteral("FirstSample"), qulonglong(firstSample));
    if (lastSample != 0 && lastSample != nrOfSamples - 1)
        global.setAttribute(QStringLiteral("LastSample"), qulonglong(lastSample));
    if (!viewerUnit.isEmpty())
        global.setAttribute(QStringLiteral("ViewerUnit"), viewerUnit);
    root.appendChild(global);
    if (actions)
        actions->WriteXml(document, root);
    for (const CfgObject* object : qAsConst(objects))
        object->WriteXml(document, root);
    if (!hiddenWaves.isEmpty())
        StoreHiddenWaves(&document, &root);
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(1);
    writer.writeDTD(QStringLiteral("<!DOCTYPE SdbCfg>"));
    WriteSorted(writer, root);
    writer.writeEndDocument();
    if (bytes.startsWith('\n'))
        bytes.remove(0, 1);  // the writer's line break before the document type
    return bytes;
}

void WavesCfgWriteCache::StoreHiddenWaves(QDomDocument* document, QDomElement* element)
{
    QDomElement list = document->createElement(QStringLiteral("HiddenWaves"));
    for (const WaveCfg* wave : qAsConst(hiddenWaves)) {
        QDomElement waveElement = document->createElement(QStringLiteral("Wave"));
        wave->WriteAttributes(*document, waveElement);
        list.appendChild(waveElement);
    }
    element->appendChild(list);
}

bool WavesCfgWriteCache::WriteBytes(const QByteArray& bytes)
{
    if (dynamic_cast<ZarFileLocal*>(file.get())) {
        // Replaced whole: a failed write (a full disk too) leaves the
        // earlier file as it was.
        return ZarSaveFile::WriteWhole(file->fileName(), bytes);
    }
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = file->write(bytes.constData(), bytes.size()) == bytes.size();
    file->close();
    return written;
}

void WavesCfgWriteCache::WriteThread()
{
    QMutexLocker lock(&mutex);
    if (!pending || !file)
        return;
    if (!WriteBytes(Document())) {
        // Kept pending without a file: the next store replaces it.
        file.reset();
        return;
    }
    ++writes;
    Reset();
}

void WavesCfgWriteCache::StartTimer()
{
    timer.start();
}

void WavesCfgWriteCache::StopTimer()
{
    timer.stop();
}
