#!/usr/bin/env bash
# Draws the pictures of the About dialog into About/. They are committed;
# run this again only to change them. Needs the Qt development packages.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cat >"$work/draw.cpp" <<'CPP'
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

static const int W = 408;
static const int H = 150;

// A lightning bolt in a ring: the maker's mark.
static void DrawMark(QPainter& p, QPointF c, qreal r, QColor accent)
{
    QRadialGradient glow(c, r * 1.6);
    glow.setColorAt(0, QColor(accent.red(), accent.green(), accent.blue(), 90));
    glow.setColorAt(1, Qt::transparent);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(c, r * 1.6, r * 1.6);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(accent, 3));
    p.drawEllipse(c, r, r);
    QPainterPath bolt;
    bolt.moveTo(c + QPointF(0.18 * r, -0.78 * r));
    bolt.lineTo(c + QPointF(-0.42 * r, 0.10 * r));
    bolt.lineTo(c + QPointF(-0.02 * r, 0.10 * r));
    bolt.lineTo(c + QPointF(-0.20 * r, 0.80 * r));
    bolt.lineTo(c + QPointF(0.44 * r, -0.14 * r));
    bolt.lineTo(c + QPointF(0.04 * r, -0.14 * r));
    bolt.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255));
    p.drawPath(bolt);
}

// Logic-analyser traces fading in from the left behind the text.
static void DrawTraces(QPainter& p, QColor accent)
{
    const char* patterns[] = {"0101010101010101010101", "0011001100110011001100", "0001111000011100111000",
                              "0110100110010110100110"};
    const int step = 17;
    for (int row = 0; row < 4; ++row) {
        const qreal top = 22 + row * 30;
        const qreal high = top, low = top + 12;
        QPainterPath path;
        const char* bits = patterns[row];
        qreal x = 150;
        path.moveTo(x, bits[0] == '1' ? high : low);
        for (int i = 0; bits[i]; ++i) {
            const qreal y = bits[i] == '1' ? high : low;
            path.lineTo(x, y);
            x += step;
            path.lineTo(x, y);
        }
        QLinearGradient fade(150, 0, W, 0);
        QColor c = row % 2 ? accent : QColor(120, 200, 255);
        fade.setColorAt(0, Qt::transparent);
        fade.setColorAt(0.35, QColor(c.red(), c.green(), c.blue(), 110));
        fade.setColorAt(1, QColor(c.red(), c.green(), c.blue(), 160));
        p.setPen(QPen(QBrush(fade), 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
}

static QImage Edition(const QString& name, QColor accent)
{
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient bg(0, 0, W, H);
    bg.setColorAt(0, QColor(10, 24, 48));
    bg.setColorAt(1, QColor(22, 58, 98));
    p.fillRect(img.rect(), bg);
    p.setPen(QColor(255, 255, 255, 18));
    for (int x = 0; x < W; x += 17)
        p.drawLine(x, 0, x, H);
    DrawTraces(p, accent);
    DrawMark(p, QPointF(58, H / 2.0 - 2), 34, accent);

    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(34);
    title.setBold(true);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRectF(110, 30, W - 120, 46), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("ZARNITH"));

    QFont sub(QStringLiteral("DejaVu Sans"));
    sub.setPixelSize(19);
    sub.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    p.setFont(sub);
    p.setPen(accent);
    p.drawText(QRectF(112, 76, W - 120, 32), Qt::AlignLeft | Qt::AlignVCenter, name);

    p.fillRect(QRectF(0, H - 4, W, 4), accent);
    return img;
}

// The placeholder the dialog form shows until the edition picture is set.
static QImage RoadWorks()
{
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(236, 236, 236));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(W / 2.0, H / 2.0 + 4);
    QPolygonF sign;
    sign << c + QPointF(0, -44) << c + QPointF(48, 38) << c + QPointF(-48, 38);
    p.setPen(QPen(QColor(200, 30, 30), 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawPolygon(sign);
    p.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(-4, -14), c + QPointF(-12, 8));
    p.drawLine(c + QPointF(-12, 8), c + QPointF(-16, 26));
    p.drawLine(c + QPointF(-12, 8), c + QPointF(-2, 26));
    p.drawLine(c + QPointF(-8, -6), c + QPointF(10, 4));
    p.setBrush(Qt::black);
    p.drawEllipse(c + QPointF(-2, -22), 4, 4);
    p.setPen(Qt::NoPen);
    QPolygonF heap;
    heap << c + QPointF(4, 28) << c + QPointF(18, 12) << c + QPointF(30, 28);
    p.drawPolygon(heap);
    return img;
}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QString dir = QString::fromLocal8Bit(argv[1]);
    bool ok = Edition(QStringLiteral("KERNWELL"), QColor(245, 166, 35)).save(dir + "/ZarnithKernwell-About.png");
    ok = Edition(QStringLiteral("DRUNE CLIENT"), QColor(46, 196, 182)).save(dir + "/ZarnithDrune-Client-About.png") && ok;
    ok = RoadWorks().save(dir + "/road_works.png") && ok;
    return ok ? 0 : 1;
}
CPP

g++ -std=c++17 -fPIC -o "$work/draw" "$work/draw.cpp" $(pkg-config --cflags --libs Qt5Gui)
QT_QPA_PLATFORM=offscreen "$work/draw" "$here/About"
