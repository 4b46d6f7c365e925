// A view on one decoded entry of a signal: its timestamp, its value bytes
// (first, last, smallest or largest value of a folded span) and its text in
// five number formats. Owned by the decoder, rebound on every positioning;
// the pointers are valid while the bound block stays cached.
#pragma once

#include <QString>

class SdfSignal;

class SignalValue
{
public:
    // Selectors of Data, shared with the viewers.
    enum Which { Value = 0, First = 1, Last = 2, Changed = 3, Smallest = 4, Largest = 5 };
    // Formats of ToString.
    enum Format { Binary = 1, Hexadecimal = 2, Unsigned = 3, SignedTwosComplement = 4, SignedSignBit = 5 };

    explicit SignalValue(const SdfSignal* signal) : signal(signal) {}
    virtual ~SignalValue();
    SignalValue(const SignalValue&) = delete;
    SignalValue& operator=(const SignalValue&) = delete;

    // The text of Data(which) in the format, for the signal's width; also
    // stored in text. Empty for an unknown format or when there is no data.
    virtual QString ToString(QString& text, const int& which, const int& format);
    virtual const uchar* Data(const int& which) = 0;

    quint64 Timestamp() const;
    void Bind(const uchar* timestampPtr, const uchar* cellPtr);
    const uchar* TimestampPointer() const { return timestamp; }
    const uchar* CellPointer() const { return cell; }
    const SdfSignal* Signal() const { return signal; }

protected:
    // Width in bits of what Data(which) gives.
    virtual int DataWidth(int which) const;

    const SdfSignal* signal;
    const uchar* timestamp = nullptr;
    const uchar* cell = nullptr;
};

class SignalValueRaw : public SignalValue
{
public:
    using SignalValue::SignalValue;
    const uchar* Data(const int& which) override { return cell; }
};

class SignalValueFoldedBit : public SignalValue
{
public:
    using SignalValue::SignalValue;
    const uchar* Data(const int& which) override;

protected:
    int DataWidth(int which) const override { return 1; }

private:
    uchar bytes[3] = {0, 0, 0};  // first, last, changed
};

class SignalValueFoldedBus : public SignalValue
{
public:
    explicit SignalValueFoldedBus(const SdfSignal* signal);
    ~SignalValueFoldedBus() override;
    const uchar* Data(const int& which) override;

private:
    // The changed flag in its first byte, zero above, so that it reads as a
    // value of the bus's width.
    uchar* changed;
};
