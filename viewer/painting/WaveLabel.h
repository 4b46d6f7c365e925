// The painted labels of the name and value columns, one per visible row:
// the text of the row (its name, or a wave's value at the current marker),
// indented, with an icon in front of it where the row has one. Labels are
// drawn by the panel's refresh worker into their image; the drawing widget
// composes the images on the GUI thread under the label lock.
//
// WaveSeparator and WaveGroup also stand for separator and group rows in
// the wave column, where they only prepare a blank row (Draw with a style).
#pragma once

#include "WaveDrawPrimitives.h"
#include "WaveObject.h"

#include <QColor>
#include <QString>

class SyrinthPersistentSettings;

class WaveLabel : public WaveObject
{
public:
    WaveLabel(CfgObject* cfg, QRecursiveMutex* labelLock);

    virtual void SetObject(CfgObject* object);
    // Makes the image (width x height) when needed and draws text and icon
    // shifted left by offset.
    virtual void Draw(int offset, int width, int height, bool shortNames);
    // Draws text and icon again into the image as it is.
    virtual void Repaint(int offset, bool shortNames);
    virtual void SetIndent(int indent);
    virtual void DrawIcon();
    virtual QColor Color() const = 0;
    virtual QString Text() const;

    // The text as shown: after its last "/" with short names.
    QString ShownText(bool shortNames) const;
    int TextX() const { return textX; }
    int IconX() const { return iconX; }
    int Offset() const { return offset; }
    const QImage* Icon() const { return icon; }
    WaveImageCache& ImageCache() { return imageCache; }

    // Where the colours and the font come from (the panel's settings, not
    // owned): the text is drawn in the viewer's font, in which its width is
    // measured (WavesCfg::UpdateTextWidths). None gives white text on black
    // in the objects' own font.
    void SetColourSource(const SyrinthPersistentSettings* source);
    // In the wave column, separator and group rows are blank: an image of
    // the view's width and the row's height in the background colour.
    void DrawBlank(const WavePaintStyle& style);

    // The tint of a selected row.
    static QColor SelectionTint() { return QColor(61, 96, 89, 192); }

    // The label icons, made once per process (14 x 14).
    static const QImage* ArrowDownIcon();
    static const QImage* ArrowRightIcon();
    static const QImage* SingleBitIcon();

protected:
    void Resize(int width, int height);
    void DrawText(bool shortNames);
    void DrawRendering(const QImage& rendering);
    // Where the text starts; its renderings go when it moves.
    void PlaceText(int x);
    QColor TextColourOf(const QColor& colour) const;
    QColor Background() const;

    int offset = 0;
    int textX = 0;
    int iconX = 0;
    const QImage* icon = nullptr;
    WaveImageCache imageCache;
    const SyrinthPersistentSettings* settings = nullptr;
    // The viewer's font, which the object's own gives way to.
    QFont viewerFont;
    bool hasViewerFont = false;
};

class WaveName : public WaveLabel
{
public:
    WaveName(CfgObject* cfg, QRecursiveMutex* labelLock);
    QColor Color() const override;
    QString Text() const override;
};

class WaveExpandableLabel : public WaveLabel
{
public:
    using WaveLabel::WaveLabel;
    void Draw(int offset, int width, int height, bool shortNames) override;
    void SetIndent(int indent) override;

protected:
    void ChooseIcon();
};

class WaveNameExpandable : public WaveExpandableLabel
{
public:
    using WaveExpandableLabel::WaveExpandableLabel;
    QColor Color() const override;
    QString Text() const override;
};

class WaveSeparator : public WaveLabel
{
public:
    using WaveLabel::WaveLabel;
    int Kind() const override { return 4; }
    void SetIndent(int indent) override;
    void Draw(int offset, int width, int height, bool shortNames) override;
    void Repaint(int offset, bool shortNames) override;
    QColor Color() const override;
    QString Text() const override;

protected:
    void DrawLines();
};

class WaveGroup : public WaveLabel
{
public:
    using WaveLabel::WaveLabel;
    int Kind() const override { return 5; }
    void Repaint(int offset, bool shortNames) override;
    void SetIndent(int indent) override;
    void DrawIcon() override;
    QColor Color() const override;
    QString Text() const override;

private:
    int groupIconX = 0;
};

class WaveValue : public WaveLabel
{
public:
    using WaveLabel::WaveLabel;
    QColor Color() const override;
    QString Text() const override;
};
