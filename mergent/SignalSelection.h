// The signals picked in one input file's signal tree, as they travel to the
// output signal list (in a drag payload, as a Qt data stream).
#pragma once

#include <QColor>
#include <QList>
#include <QString>

class QDataStream;

class SignalSelection
{
public:
    struct Signal
    {
        QString name;
        quint32 width = 0;
        quint32 offset = 0;  // bit offset in the input's records
    };

    SignalSelection() = default;
    SignalSelection(const SignalSelection& other);
    SignalSelection& operator=(const SignalSelection& other);
    ~SignalSelection();

    // Takes the entry over.
    void Append(Signal* signal) { entries.append(signal); }
    int Count() const { return entries.size(); }
    // Null when i is not below the count.
    const Signal* At(int i) const { return i >= 0 && i < entries.size() ? entries.at(i) : nullptr; }

    QColor Colour() const { return colour; }
    void SetColour(const QColor& c) { colour = c; }
    bool Prefix() const { return prefix; }
    void SetPrefix(bool p) { prefix = p; }
    QString Label() const { return label; }
    void SetLabel(const QString& l) { label = l; }

    qint32 fileId = 0;
    QString path;

private:
    QList<Signal*> entries;
    QColor colour;
    bool prefix = false;
    QString label;

    friend QDataStream& operator<<(QDataStream& stream, const SignalSelection& selection);
    friend QDataStream& operator>>(QDataStream& stream, SignalSelection& selection);
};

// File id, path, count, per signal name, width and offset, colour, prefix,
// label. Reading appends the signals read to the record's own.
QDataStream& operator<<(QDataStream& stream, const SignalSelection& selection);
QDataStream& operator>>(QDataStream& stream, SignalSelection& selection);
