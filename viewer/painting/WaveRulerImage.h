// The value formatter of the rulers and marker rows: converts a sample
// count from the database's unit into the viewer's unit and writes it as
// text, or as an image assembled from glyphs rendered once per colour set
// (digits, minus, dot and every unit text), so that a ruler label costs a
// few image copies and no text layout. Also the tick spacing both rulers
// use and the visible range the capture bar shares (CapturesState).
#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QStringList>
#include <QVector>

#include <memory>

class WavesCfg;

class RulerGlyphCache
{
public:
    QColor background;
    QColor text;
    QHash<quint8, std::shared_ptr<QImage>> digits;
    QHash<QString, std::shared_ptr<QImage>> units;
    std::shared_ptr<QImage> minus;
    std::shared_ptr<QImage> dot;
    bool ready = false;

    void Clear();
};

class WaveRulerImage
{
public:
    WaveRulerImage();

    void SetWavesCfg(WavesCfg* configuration) { cfg = configuration; }
    WavesCfg* Cfg() const { return cfg; }
    void SetRect(const QRect& rectangle) { rect = rectangle; }
    void SetHeight(int pixels) { height = pixels; }
    int Height() const { return height; }
    const QFont& Font() const { return font; }

    // Divisor and multiplier from the configuration's units; an empty
    // viewer unit becomes "ns" when the database has a unit.
    void UpdateUnits();
    quint64 Divisor() const { return divisor; }
    quint64 Multiplier() const { return multiplier; }
    // value as a time text in the viewer unit ("1.234 ns").
    QString FormatText(quint64 value) const;

    // Renders the glyphs in these colours; only once the height is known.
    void BuildGlyphs(const QColor& background, const QColor& textColour);
    bool GlyphsReady() const { return glyphs.ready; }
    bool GlyphsMatch(const QColor& background, const QColor& textColour) const
    {
        return glyphs.ready && glyphs.background == background && glyphs.text == textColour;
    }
    QImage RenderGlyph(const QString& text, const QColor& background, const QColor& textColour) const;
    // Appends the glyphs of value, right to left, to list (when given);
    // their total width, 0 before the glyphs are built.
    int CollectGlyphs(qint64 value, QVector<const QImage*>* list = nullptr) const;
    // The value's glyphs side by side, height - 7 pixels high; null image
    // before the glyphs are built.
    QImage RenderValue(qint64 value) const;

    // The time units, each 1000 times the one before.
    static const QStringList& Units();

private:
    WavesCfg* cfg = nullptr;
    RulerGlyphCache glyphs;
    int height = 0;
    QRect rect;
    QFont font;
    quint64 divisor = 0;
    quint64 multiplier = 1;
};

// The ticks of a ruler: a labelled (major) tick every major step, with nine
// minor ones between; both 0 when no label fits.
struct WaveTickSpacing
{
    quint64 major = 0;
    double minor = 0;
};
// range: last - first visible sample; labelWidth: the width of the label
// of the last visible sample.
WaveTickSpacing TickSpacing(quint64 range, int rulerWidth, int labelWidth);

// Where a label centred on the tick at x starts: moved inwards at the two
// ends of the ruler, so that a label there is shown whole ("-8", not "8").
int RulerLabelLeft(int x, int labelWidth, int rulerWidth);

// The visible range and configuration shared by the capture ruler, its
// trigger overlay and the wave view.
struct CapturesState
{
    WavesCfg* cfg = nullptr;
    quint64 first = 0;
    quint64 last = 0;
    quint64 range = 0;
    qint32 reserved = 0;
    QString reservedText;

    void SetRange(quint64 firstSample, quint64 lastSample);
    // 0 when the samples per capture are 0.
    quint64 CaptureIndex(quint64 sample) const;
    quint64 Pixel(quint64 sample, int width) const;
    // Too many captures for the width to draw each one: the ruler shows a
    // summary and the overlay nothing.
    bool Dense(int width) const;
};
