#include "SignalSelection.h"

#include <QDataStream>

SignalSelection::SignalSelection(const SignalSelection& other)
{
    *this = other;
}

SignalSelection& SignalSelection::operator=(const SignalSelection& other)
{
    if (&other == this)
        return *this;
    qDeleteAll(entries);
    entries.clear();
    for (const Signal* s : other.entries)
        entries.append(new Signal(*s));
    fileId = other.fileId;
    path = other.path;
    colour = other.colour;
    prefix = other.prefix;
    label = other.label;
    return *this;
}

SignalSelection::~SignalSelection()
{
    qDeleteAll(entries);
}

QDataStream& operator<<(QDataStream& stream, const SignalSelection& selection)
{
    stream << qint32(selection.fileId) << selection.path << qint32(selection.entries.size());
    for (const SignalSelection::Signal* s : selection.entries)
        stream << s->name << qint32(s->width) << qint32(s->offset);
    stream << selection.colour << selection.prefix << selection.label;
    return stream;
}

QDataStream& operator>>(QDataStream& stream, SignalSelection& selection)
{
    qint32 count = 0;
    stream >> selection.fileId >> selection.path >> count;
    // A damaged payload must not make us allocate without end: every entry
    // takes bytes of the stream, so stop when it runs dry.
    for (qint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        auto* s = new SignalSelection::Signal;
        qint32 width = 0;
        qint32 offset = 0;
        stream >> s->name >> width >> offset;
        if (stream.status() != QDataStream::Ok) {
            delete s;
            break;
        }
        s->width = quint32(width);
        s->offset = quint32(offset);
        selection.entries.append(s);
    }
    stream >> selection.colour >> selection.prefix >> selection.label;
    return stream;
}
