// Draws the pictures of the main program's shell: status lamps, welcome
// entries, banner and tool-bar icons. Not part of the build; run
// make-images.sh after changing a picture and commit the PNGs it writes.

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

QString outDir;

const QColor Navy(20, 38, 61);
const QColor NavyLight(34, 62, 97);
const QColor Teal(135, 205, 222);
const QColor Blue(41, 128, 185);
const QColor BlueDark(28, 89, 134);
const QColor Amber(241, 178, 60);
const QColor AmberDark(201, 132, 24);
const QColor Green(46, 160, 67);
const QColor GreenDark(30, 118, 48);
const QColor Red(214, 48, 49);
const QColor RedDark(160, 28, 30);
const QColor Paper(252, 252, 250);
const QColor Ink(70, 78, 90);

void Save(const QString& name, int w, int h, const std::function<void(QPainter&)>& draw, qreal scale = 1.0)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.scale(scale, scale);
        draw(p);
    }
    const QString path = outDir + QLatin1Char('/') + name;
    QDir().mkpath(QFileInfo(path).path());
    if (!image.save(path, "PNG"))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// A lamp: a shaded ball with a soft highlight, 32 x 32.
void Lamp(QPainter& p, const QColor& base, const QColor& rim)
{
    QRadialGradient g(QPointF(12, 11), 18, QPointF(11, 9));
    g.setColorAt(0, base.lighter(150));
    g.setColorAt(0.55, base);
    g.setColorAt(1, base.darker(130));
    p.setPen(QPen(rim, 1.6));
    p.setBrush(g);
    p.drawEllipse(QRectF(2.5, 2.5, 27, 27));
    QRadialGradient shine(QPointF(13, 10), 8);
    shine.setColorAt(0, QColor(255, 255, 255, 190));
    shine.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shine);
    p.drawEllipse(QRectF(6, 4, 14, 11));
}

// All icons below are drawn on a 48 x 48 grid and scaled to their size.

void Page(QPainter& p, const QRectF& r, const QColor& line = Ink)
{
    const qreal fold = r.width() * 0.3;
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(QPen(line, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Paper);
    p.drawPath(path);
    QPainterPath ear;
    ear.moveTo(r.right() - fold, r.top());
    ear.lineTo(r.right() - fold, r.top() + fold);
    ear.lineTo(r.right(), r.top() + fold);
    p.setBrush(QColor(222, 226, 232));
    p.drawPath(ear);
}

void TextLines(QPainter& p, const QRectF& r, int count)
{
    p.setPen(QPen(QColor(160, 168, 180), 1.6, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < count; ++i) {
        const qreal y = r.top() + i * (r.height() / qMax(1, count - 1));
        const qreal right = (i == count - 1) ? r.left() + r.width() * 0.6 : r.right();
        p.drawLine(QPointF(r.left(), y), QPointF(right, y));
    }
}

void Badge(QPainter& p, const QPointF& c, qreal radius, const QColor& fill, const QColor& rim)
{
    p.setPen(QPen(rim, 1.4));
    p.setBrush(fill);
    p.drawEllipse(c, radius, radius);
}

void PlusBadge(QPainter& p, const QPointF& c, qreal radius)
{
    Badge(p, c, radius, Green, GreenDark);
    p.setPen(QPen(Qt::white, radius * 0.36, Qt::SolidLine, Qt::RoundCap));
    const qreal a = radius * 0.5;
    p.drawLine(QPointF(c.x() - a, c.y()), QPointF(c.x() + a, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - a), QPointF(c.x(), c.y() + a));
}

void Folder(QPainter& p, bool open)
{
    p.setPen(QPen(AmberDark, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Back with its tab.
    QPainterPath back;
    back.moveTo(4, 12);
    back.lineTo(17, 12);
    back.lineTo(21, 16);
    back.lineTo(42, 16);
    back.lineTo(42, 40);
    back.lineTo(4, 40);
    back.closeSubpath();
    p.setBrush(AmberDark.lighter(125));
    p.drawPath(back);
    if (open) {
        p.setBrush(Paper);
        p.setPen(QPen(QColor(190, 190, 190), 1.2));
        p.drawRect(QRectF(9, 19, 28, 14));
        p.setPen(QPen(AmberDark, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath front;
        front.moveTo(10, 24);
        front.lineTo(46, 24);
        front.lineTo(40, 40);
        front.lineTo(4, 40);
        front.closeSubpath();
        QLinearGradient g(0, 24, 0, 40);
        g.setColorAt(0, Amber.lighter(115));
        g.setColorAt(1, Amber);
        p.setBrush(g);
        p.drawPath(front);
    } else {
        QLinearGradient g(0, 20, 0, 40);
        g.setColorAt(0, Amber.lighter(115));
        g.setColorAt(1, Amber);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(4, 20, 38, 20), 1.5, 1.5);
    }
}

void Floppy(QPainter& p, const QRectF& r)
{
    const qreal s = r.width() / 36.0;
    p.save();
    p.translate(r.topLeft());
    p.scale(s, s);
    QPainterPath body;
    body.moveTo(2, 2);
    body.lineTo(28, 2);
    body.lineTo(34, 8);
    body.lineTo(34, 34);
    body.lineTo(2, 34);
    body.closeSubpath();
    QLinearGradient g(0, 2, 0, 34);
    g.setColorAt(0, Blue.lighter(115));
    g.setColorAt(1, Blue);
    p.setPen(QPen(BlueDark, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(g);
    p.drawPath(body);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(225, 232, 240));
    p.drawRect(QRectF(8, 2.8, 18, 10));
    p.setBrush(BlueDark);
    p.drawRect(QRectF(20, 4, 4, 7.5));
    p.setBrush(Paper);
    p.drawRoundedRect(QRectF(6, 18, 24, 16), 1.5, 1.5);
    p.setPen(QPen(QColor(170, 178, 190), 1.2));
    p.drawLine(QPointF(9, 23), QPointF(27, 23));
    p.drawLine(QPointF(9, 28), QPointF(27, 28));
    p.restore();
}

void Pencil(QPainter& p)
{
    p.save();
    p.translate(33, 31);
    p.rotate(45);
    p.setPen(QPen(QColor(120, 80, 20), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Amber);
    p.drawRect(QRectF(-3.5, -11, 7, 17));
    p.setBrush(QColor(240, 120, 120));
    p.drawRect(QRectF(-3.5, -14, 7, 3));
    QPainterPath tip;
    tip.moveTo(-3.5, 6);
    tip.lineTo(3.5, 6);
    tip.lineTo(0, 13);
    tip.closeSubpath();
    p.setBrush(QColor(240, 220, 180));
    p.drawPath(tip);
    p.restore();
}

void Gear(QPainter& p, const QPointF& c, qreal outer, qreal inner, int teeth, const QColor& fill, const QColor& rim)
{
    QPainterPath path;
    const int steps = teeth * 4;
    for (int i = 0; i <= steps; ++i) {
        const qreal angle = 2 * M_PI * i / steps - M_PI / steps;
        const qreal radius = (i % 4 == 0 || i % 4 == 1) ? outer : outer * 0.78;
        const QPointF pt(c.x() + radius * std::cos(angle), c.y() + radius * std::sin(angle));
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(c, inner, inner);
    p.setPen(QPen(rim, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(path.subtracted(hole));
}

void Chip(QPainter& p, const QRectF& r, const QColor& body)
{
    p.setPen(QPen(QColor(150, 155, 165), 2.2, Qt::SolidLine, Qt::RoundCap));
    const int pins = 4;
    for (int i = 0; i < pins; ++i) {
        const qreal t = r.left() + r.width() * (i + 0.5) / pins;
        const qreal u = r.top() + r.height() * (i + 0.5) / pins;
        p.drawLine(QPointF(t, r.top() - 5), QPointF(t, r.top()));
        p.drawLine(QPointF(t, r.bottom()), QPointF(t, r.bottom() + 5));
        p.drawLine(QPointF(r.left() - 5, u), QPointF(r.left(), u));
        p.drawLine(QPointF(r.right(), u), QPointF(r.right() + 5, u));
    }
    p.setPen(QPen(body.darker(160), 1.6));
    p.setBrush(body);
    p.drawRoundedRect(r, 3, 3);
}

void Waveform(QPainter& p, const QRectF& r, const QColor& color, qreal width)
{
    // A short digital trace: low, high, low, high, high, low.
    const int bits[] = {0, 1, 1, 0, 1, 0, 0, 1};
    const int n = 8;
    QPainterPath path;
    const qreal step = r.width() / n;
    for (int i = 0; i < n; ++i) {
        const qreal y = bits[i] ? r.top() : r.bottom();
        const QPointF a(r.left() + i * step, y);
        if (i == 0)
            path.moveTo(a);
        else
            path.lineTo(a);
        path.lineTo(r.left() + (i + 1) * step, y);
    }
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void Clock(QPainter& p, const QPointF& c, qreal radius)
{
    Badge(p, c, radius, Blue, BlueDark);
    p.setPen(Qt::NoPen);
    p.setBrush(Paper);
    p.drawEllipse(c, radius * 0.78, radius * 0.78);
    p.setPen(QPen(BlueDark, radius * 0.16, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c, QPointF(c.x(), c.y() - radius * 0.55));
    p.drawLine(c, QPointF(c.x() + radius * 0.42, c.y() + radius * 0.1));
}

void Book(QPainter& p)
{
    // Open book seen from the front: two pages on a blue cover.
    p.setPen(QPen(BlueDark, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Blue);
    QPainterPath cover;
    cover.moveTo(3, 13);
    cover.lineTo(24, 16);
    cover.lineTo(45, 13);
    cover.lineTo(45, 40);
    cover.lineTo(24, 43);
    cover.lineTo(3, 40);
    cover.closeSubpath();
    p.drawPath(cover);
    p.setPen(QPen(QColor(170, 175, 185), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Paper);
    QPainterPath left;
    left.moveTo(6, 9);
    left.cubicTo(13, 8, 20, 9, 24, 12);
    left.lineTo(24, 39);
    left.cubicTo(20, 36, 13, 35, 6, 36);
    left.closeSubpath();
    p.drawPath(left);
    QPainterPath right;
    right.moveTo(42, 9);
    right.cubicTo(35, 8, 28, 9, 24, 12);
    right.lineTo(24, 39);
    right.cubicTo(28, 36, 35, 35, 42, 36);
    right.closeSubpath();
    p.drawPath(right);
    p.setPen(QPen(QColor(150, 160, 175), 1.3, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 5; ++i) {
        const qreal y = 15 + i * 4.5;
        p.drawLine(QPointF(9, y), QPointF(21, y + 1));
        p.drawLine(QPointF(27, y + 1), QPointF(39, y));
    }
}

void Lifebuoy(QPainter& p)
{
    const QPointF c(24, 24);
    QPainterPath ring;
    ring.addEllipse(c, 20, 20);
    QPainterPath hole;
    hole.addEllipse(c, 9.5, 9.5);
    ring = ring.subtracted(hole);
    p.setPen(QPen(QColor(150, 150, 150), 1.4));
    p.setBrush(Paper);
    p.drawPath(ring);
    p.setPen(Qt::NoPen);
    p.setBrush(Red);
    for (int i = 0; i < 4; ++i) {
        QPainterPath wedge;
        wedge.moveTo(c);
        wedge.arcTo(QRectF(4, 4, 40, 40), 45 + i * 90 - 22, 44);
        wedge.closeSubpath();
        p.drawPath(wedge.intersected(ring));
    }
    p.setPen(QPen(RedDark, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 20, 20);
    p.drawEllipse(c, 9.5, 9.5);
}

void Arrow(QPainter& p, const QPointF& from, const QPointF& to, const QColor& color, qreal width)
{
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(from, to);
    const qreal head = width * 1.8;
    p.drawLine(to, QPointF(to.x() - head, to.y() - head));
    p.drawLine(to, QPointF(to.x() + head, to.y() - head));
}

QFont BannerFont(int pixelSize, bool bold)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// The mark of the suite: three traces in a rounded tile.
void Mark(QPainter& p, const QRectF& r)
{
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor(52, 152, 219));
    g.setColorAt(1, QColor(26, 82, 118));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(r, r.width() * 0.2, r.width() * 0.2);
    const qreal m = r.width() * 0.18;
    const qreal h = (r.height() - 2 * m) / 3.0;
    for (int i = 0; i < 3; ++i) {
        const QRectF lane(r.left() + m, r.top() + m + i * h + h * 0.18, r.width() - 2 * m, h * 0.64);
        Waveform(p, lane, i == 1 ? QColor(255, 255, 255) : Teal, r.width() * 0.045);
    }
}

void TopLeftBanner(const QString& file, const QString& product)
{
    const int w = 460, h = 72;
    Save(file, w, h, [&](QPainter& p) {
        p.fillRect(QRect(0, 0, w, h), Navy);
        Mark(p, QRectF(14, 12, 48, 48));
        p.setPen(Qt::white);
        p.setFont(BannerFont(26, true));
        const QString brand = QStringLiteral("Zarnith");
        p.drawText(QPointF(76, 40), brand);
        const qreal brandWidth = QFontMetricsF(BannerFont(26, true)).horizontalAdvance(brand);
        p.setPen(Teal);
        p.setFont(BannerFont(26, false));
        p.drawText(QPointF(76 + brandWidth + 9, 40), product);
        p.setPen(QColor(170, 190, 210));
        p.setFont(BannerFont(12, false));
        p.drawText(QPointF(77, 58), QStringLiteral("Deep trace debugging for AMD FPGAs"));
    });
}

void RightBanner()
{
    const int w = 640, h = 72;
    Save(QStringLiteral("banner/BannerRightMid.png"), w, h, [&](QPainter& p) {
        p.fillRect(QRect(0, 0, w, h), Navy);
        // Faint grid and a few lanes of traces, brighter towards the right.
        p.setPen(QPen(QColor(255, 255, 255, 18), 1));
        for (int x = 8; x < w; x += 32)
            p.drawLine(x, 0, x, h);
        const int lanes = 4;
        for (int lane = 0; lane < lanes; ++lane) {
            const qreal top = 9 + lane * 14.5;
            QPainterPath path;
            const qreal step = 16;
            int state = lane % 2;
            unsigned seed = 0x9e3779b9u * unsigned(lane + 1);
            path.moveTo(0, state ? top : top + 8);
            for (qreal x = 0; x < w; x += step) {
                seed = seed * 1103515245u + 12345u;
                if ((seed >> 16) & 1) {
                    state = !state;
                    path.lineTo(x, state ? top : top + 8);
                }
                path.lineTo(x + step, state ? top : top + 8);
            }
            QColor c = lane == 1 ? QColor(255, 255, 255) : Teal;
            p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            p.drawPath(path);
        }
        // A trigger marker.
        p.setPen(QPen(QColor(255, 170, 60), 1.6, Qt::DashLine));
        p.drawLine(QPointF(496, 2), QPointF(496, h - 2));
        // Fade into the banner's colour at the left edge.
        QLinearGradient fade(0, 0, w * 0.7, 0);
        fade.setColorAt(0, Navy);
        fade.setColorAt(1, QColor(Navy.red(), Navy.green(), Navy.blue(), 0));
        p.fillRect(QRect(0, 0, w, h), fade);
    });
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();

    // Status lamps.
    Save(QStringLiteral("Status/Good.png"), 32, 32, [](QPainter& p) { Lamp(p, QColor(52, 199, 89), GreenDark); });
    Save(QStringLiteral("Status/NotGood.png"), 32, 32, [](QPainter& p) { Lamp(p, Red, RedDark); });
    Save(QStringLiteral("Status/Error.png"), 32, 32, [](QPainter& p) {
        Lamp(p, QColor(245, 166, 35), AmberDark.darker(120));
        p.setPen(QPen(Qt::white, 3.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(16, 9), QPointF(16, 18));
        p.drawPoint(QPointF(16, 23.5));
    });

    // Welcome entries, 128 x 128 (the pane shows them at 64 x 64).
    const qreal w = 128.0 / 48.0;
    Save(QStringLiteral("Welcome/NewProject.png"), 128, 128, [](QPainter& p) {
        Page(p, QRectF(8, 4, 28, 38));
        TextLines(p, QRectF(13, 17, 16, 15), 4);
        PlusBadge(p, QPointF(35, 35), 9.5);
    }, w);
    Save(QStringLiteral("Welcome/Openproject.png"), 128, 128, [](QPainter& p) { Folder(p, true); }, w);
    Save(QStringLiteral("Welcome/OpenRecentProject.png"), 128, 128, [](QPainter& p) {
        Folder(p, false);
        Clock(p, QPointF(35, 34), 10);
    }, w);
    Save(QStringLiteral("Welcome/Documentation.png"), 128, 128, [](QPainter& p) { Book(p); }, w);
    Save(QStringLiteral("Welcome/Support.png"), 128, 128, [](QPainter& p) { Lifebuoy(p); }, w);

    // Banner.
    TopLeftBanner(QStringLiteral("banner/Kernwell-TopLeftBanner.png"), QStringLiteral("Kernwell"));
    TopLeftBanner(QStringLiteral("banner/ZarnithDrune-Client-TopLeftBanner.png"), QStringLiteral("Drune Client"));
    RightBanner();

    // Tool-bar and menu icons, 48 x 48 (shown at 24 x 24).
    Save(QStringLiteral("Menu_Toolbar/NewProject.png"), 48, 48, [](QPainter& p) {
        Page(p, QRectF(9, 4, 26, 36));
        TextLines(p, QRectF(14, 16, 14, 14), 4);
        PlusBadge(p, QPointF(35, 35), 9);
    });
    Save(QStringLiteral("Menu_Toolbar/OpenProject.png"), 48, 48, [](QPainter& p) { Folder(p, true); });
    Save(QStringLiteral("Menu_Toolbar/SaveProject.png"), 48, 48, [](QPainter& p) { Floppy(p, QRectF(5, 5, 38, 38)); });
    Save(QStringLiteral("Menu_Toolbar/SaveAs.png"), 48, 48, [](QPainter& p) {
        Floppy(p, QRectF(2, 2, 34, 34));
        Pencil(p);
    });
    Save(QStringLiteral("Menu_Toolbar/ConnectProbe.png"), 48, 48, [](QPainter& p) {
        // A probe plug on its cable.
        p.setPen(QPen(Ink, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        QPainterPath cable;
        cable.moveTo(24, 30);
        cable.cubicTo(24, 40, 10, 36, 8, 45);
        p.drawPath(cable);
        p.setPen(QPen(QColor(110, 118, 130), 1.4));
        p.setBrush(QColor(200, 205, 212));
        p.drawRect(QRectF(17, 4, 14, 10));
        p.setPen(QPen(BlueDark, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Blue);
        p.drawRoundedRect(QRectF(13, 13, 22, 18), 3, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(BlueDark);
        p.drawRect(QRectF(20, 7, 3, 4));
        p.drawRect(QRectF(25, 7, 3, 4));
        Badge(p, QPointF(37, 38), 6.5, QColor(52, 199, 89), GreenDark);
    });
    Save(QStringLiteral("Menu_Toolbar/Settings.png"), 48, 48, [](QPainter& p) {
        Gear(p, QPointF(24, 24), 20, 7, 8, QColor(120, 130, 145), QColor(70, 78, 90));
    });
    Save(QStringLiteral("Menu_Toolbar/DownloadFile.png"), 48, 48, [](QPainter& p) {
        Page(p, QRectF(8, 3, 28, 38));
        Badge(p, QPointF(34, 35), 10, Blue, BlueDark);
        p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(34, 29), QPointF(34, 40));
        p.drawLine(QPointF(34, 40), QPointF(29.5, 35.5));
        p.drawLine(QPointF(34, 40), QPointF(38.5, 35.5));
    });
    Save(QStringLiteral("Menu_Toolbar/Emergency.png"), 48, 48, [](QPainter& p) {
        QPainterPath octagon;
        for (int i = 0; i < 8; ++i) {
            const qreal a = M_PI / 8 + i * M_PI / 4;
            const QPointF pt(24 + 21 * std::cos(a), 24 + 21 * std::sin(a));
            if (i == 0)
                octagon.moveTo(pt);
            else
                octagon.lineTo(pt);
        }
        octagon.closeSubpath();
        p.setPen(QPen(RedDark, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Red);
        p.drawPath(octagon);
        p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(24, 12), QPointF(24, 27));
        p.drawPoint(QPointF(24, 35));
    });
    Save(QStringLiteral("Menu_Toolbar/Kernwell.png"), 48, 48, [](QPainter& p) {
        Chip(p, QRectF(10, 10, 28, 28), QColor(60, 66, 78));
        Mark(p, QRectF(15, 15, 18, 18));
    });
    Save(QStringLiteral("Menu_Toolbar/Analyzer.png"), 48, 48, [](QPainter& p) {
        p.setPen(QPen(QColor(60, 66, 78), 1.6));
        p.setBrush(Navy);
        p.drawRoundedRect(QRectF(3, 7, 42, 30), 3, 3);
        Waveform(p, QRectF(7, 12, 34, 7), Teal, 2.2);
        Waveform(p, QRectF(7, 24, 34, 7), QColor(52, 199, 89), 2.2);
        p.setPen(QPen(QColor(60, 66, 78), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(24, 37), QPointF(24, 42));
        p.drawLine(QPointF(15, 43), QPointF(33, 43));
    });
    Save(QStringLiteral("ram.png"), 48, 48, [](QPainter& p) {
        p.setPen(QPen(GreenDark, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Green);
        p.drawRoundedRect(QRectF(3, 13, 42, 20), 2, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 44, 52));
        for (int i = 0; i < 4; ++i)
            p.drawRect(QRectF(6.5 + i * 9.5, 16, 7, 10));
        p.setBrush(QColor(230, 190, 80));
        for (int i = 0; i < 10; ++i)
            p.drawRect(QRectF(5.5 + i * 3.9, 34, 2.2, 5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(22.5, 33, 3, 2));
    });
    Save(QStringLiteral("help.png"), 48, 48, [](QPainter& p) {
        Badge(p, QPointF(24, 24), 20, Blue, BlueDark);
        p.setPen(Qt::white);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(30);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRectF(4, 4, 40, 40), Qt::AlignCenter, QStringLiteral("?"));
    });

    // The program's icon, 128 x 128 (the software update dialog shows it at
    // 64 x 64): a waveform over a navy tile with the suite's mark.
    Save(QStringLiteral("ZarnithDruneIcon.png"), 128, 128, [](QPainter& p) {
        QLinearGradient tile(0, 2, 0, 46);
        tile.setColorAt(0, NavyLight);
        tile.setColorAt(1, Navy);
        p.setPen(QPen(Navy.darker(130), 1.2));
        p.setBrush(tile);
        p.drawRoundedRect(QRectF(2, 2, 44, 44), 8, 8);
        Waveform(p, QRectF(7, 30, 34, 8), Teal, 2.4);
        Mark(p, QRectF(15, 7, 18, 18));
    }, 128.0 / 48.0);

    // The window icons of the two editions, 128 x 128: Kernwell's shows the
    // debug core on its chip, the client edition's the captured traces.
    Save(QStringLiteral("ZarnithDrune-KW-X-Icon.png"), 128, 128, [](QPainter& p) {
        QLinearGradient tile(0, 2, 0, 46);
        tile.setColorAt(0, NavyLight);
        tile.setColorAt(1, Navy);
        p.setPen(QPen(Navy.darker(130), 1.2));
        p.setBrush(tile);
        p.drawRoundedRect(QRectF(2, 2, 44, 44), 8, 8);
        Chip(p, QRectF(10, 10, 28, 28), QColor(60, 66, 78));
        Mark(p, QRectF(15, 15, 18, 18));
    }, 128.0 / 48.0);
    Save(QStringLiteral("ZarnithDrune-DC-Icon.png"), 128, 128, [](QPainter& p) {
        QLinearGradient tile(0, 2, 0, 46);
        tile.setColorAt(0, QColor(38, 110, 128));
        tile.setColorAt(1, QColor(22, 66, 82));
        p.setPen(QPen(QColor(16, 48, 60), 1.2));
        p.setBrush(tile);
        p.drawRoundedRect(QRectF(2, 2, 44, 44), 8, 8);
        Waveform(p, QRectF(7, 9, 34, 7), Qt::white, 2.4);
        Waveform(p, QRectF(7, 20, 34, 7), Teal, 2.4);
        Waveform(p, QRectF(7, 31, 34, 7), QColor(52, 199, 89), 2.4);
    }, 128.0 / 48.0);

    // Grips of the splitter handles, 16 x 16: three dots across for a
    // handle between stacked panes, three dots down for one between panes
    // side by side.
    const auto dots = [](QPainter& p, bool across) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(120, 128, 140));
        for (int i = -1; i <= 1; ++i) {
            const QPointF c = across ? QPointF(8 + i * 4.5, 8) : QPointF(8, 8 + i * 4.5);
            p.drawEllipse(c, 1.4, 1.4);
        }
    };
    Save(QStringLiteral("Handles/dots_hor_16.png"), 16, 16, [&](QPainter& p) { dots(p, true); });
    Save(QStringLiteral("Handles/dots_ver_16.png"), 16, 16, [&](QPainter& p) { dots(p, false); });
    return 0;
}
