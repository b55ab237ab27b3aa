/*
 * Draws the program's toolbar and list pictures in code and hands them out as QIcons. Each picture
 * is a Draw function that paints on a 16-unit square. DrawnEngine scales that square to the
 * requested pixel size and density, takes its colours from the application palette for the icon
 * mode through inkOf, and caches each result by size, density and mode until the palette changes.
 * Colours that carry meaning pass through Ink::accent, which pushes them toward white or black
 * until they reach a 3:1 contrast with the base. PictureIcon prefers the desktop theme's icon of
 * the matching name; swatches and progress pictures are always drawn.
 */
#include "pictures.h"

#include "notes_list.h"

#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace {

// WCAG's relative luminance and contrast ratio: what decides whether a line
// can be told from what it stands on, whatever the hues.
double luminance(const QColor &colour)
{
    // Each sRGB channel is linearised: small values by a straight division, the rest by the 2.4
    // power curve. White gives 1 and black 0.
    auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The ratio runs from 1 for equal luminance up to 21 for black on white: (1 + 0.05) / (0 +
    // 0.05).
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor mix(const QColor &from, const QColor &to, double share)
{
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    // A share of 0 gives from and 1 gives to. Only red, green and blue are blended, so the result
    // is always opaque.
    auto blend = [share](float x, float y) { return x + (y - x) * float(share); };
    return QColor::fromRgbF(blend(a.redF(), b.redF()), blend(a.greenF(), b.greenF()), blend(a.blueF(), b.blueF()));
}

// The colours of one drawing, taken from the palette when it is drawn.
struct Ink
{
    QColor text; // lines and letters
    QColor base; // what the picture stands on
    QColor paper; // the inside of pages

    // A colour that carries meaning (green for reached, red for delete),
    // lightened on a dark base or darkened on a light one until it stands out.
    QColor accent(const QColor &colour) const
    {
        // Each step moves 5 % further from the given colour toward white or black, and the loop
        // stops at the first step that reaches 3:1. Step 20 is pure white on a base below 0.2,
        // which is at least 1.05 / 0.25 = 4.2, or pure black on a lighter base, which is at least
        // 0.25 / 0.05 = 5. So the loop always ends legible.
        constexpr double Legible = 3.0;
        const QColor away = luminance(base) < 0.2 ? QColor(Qt::white) : QColor(Qt::black);
        QColor out = colour;
        for (int step = 1; step <= 20 && contrast(out, base) < Legible; ++step)
            out = mix(colour, away, step / 20.0);
        return out;
    }
    // Between the base (0) and the text colour (1).
    QColor faint(double share) const { return mix(base, text, share); }
};

Ink inkOf(const QPalette &palette, QIcon::Mode mode)
{
    // Only Disabled reads the disabled colour group. Selected icons use the highlighted text on
    // the highlight, while paper stays Base so page insides still look like paper.
    const QPalette::ColorGroup group = mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active;
    if (mode == QIcon::Selected)
        return {palette.color(group, QPalette::HighlightedText), palette.color(group, QPalette::Highlight),
                palette.color(group, QPalette::Base)};
    return {palette.color(group, QPalette::WindowText), palette.color(group, QPalette::Base),
            palette.color(group, QPalette::Base)};
}

using Draw = std::function<void(QPainter &, const Ink &)>;

// Paints its drawing, made on a 16-unit square, at whatever size and pixel
// density it is asked for, so that it is as sharp at 200 % as at 100 %.
// The pictures of the notes list are painted for every row: each size is
// kept until the palette changes.
class DrawnEngine final : public QIconEngine
{
public:
    explicit DrawnEngine(Draw draw) : m_draw(std::move(draw)) { }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // A painter without a device is treated as 1:1; the pixmap is built in device pixels and
        // drawn into the logical rect.
        const qreal scale = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        painter->drawPixmap(rect, scaledPixmap(rect.size() * scale, mode, state, scale));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // The size is in device pixels.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        // Empty sizes and sizes over 4096 in either direction give a null pixmap and are not
        // cached.
        if (size.isEmpty() || size.width() > 4096 || size.height() > 4096)
            return {};
        const QPalette palette = QGuiApplication::palette();
        if (palette.cacheKey() != m_paletteKey) {
            m_cache.clear();
            m_paletteKey = palette.cacheKey();
        }
        // Width sits from bit 40, height in bits 24 to 39, the scale in hundredths in bits 8 to
        // 23, and the mode below. The 4096 limit and the clamp to 64 (6400) keep each part within
        // its bits. For example, 32×32 at 2.0, Normal: 32<<40 | 32<<24 | 200<<8 | 0.
        const quint64 key = quint64(size.width()) << 40 | quint64(size.height()) << 24
            | quint64(std::lround(std::clamp(scale, 0.0, 64.0) * 100)) << 8 | quint64(mode);
        if (const auto kept = m_cache.constFind(key); kept != m_cache.cend())
            return *kept;
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // Maps the 16-unit drawing onto the full image; a non-square size stretches the drawing.
        p.scale(size.width() / 16.0, size.height() / 16.0);
        // Disabled pictures are faded on top of the disabled palette colours they already get from
        // inkOf.
        if (mode == QIcon::Disabled)
            p.setOpacity(0.45);
        m_draw(p, inkOf(palette, mode));
        p.end();
        QPixmap pixmap = QPixmap::fromImage(std::move(image));
        // The ratio gives the pixmap a logical size of size / scale; a zero or negative scale is
        // treated as 1.
        pixmap.setDevicePixelRatio(scale > 0 ? scale : 1.0);
        // The cache is bounded at 16 pictures by emptying it whole when full, not by dropping
        // single entries.
        if (m_cache.size() >= 16)
            m_cache.clear();
        m_cache.insert(key, pixmap);
        return pixmap;
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(16, 16), QSize(32, 32)}; }
    // The copy shares the drawing function but starts with an empty cache and palette key.
    QIconEngine *clone() const override { return new DrawnEngine(m_draw); }
    QString key() const override { return QStringLiteral("RavelstockDrawn"); }

private:
    Draw m_draw;
    qint64 m_paletteKey = 0;
    QHash<quint64, QPixmap> m_cache;
};

QIcon drawn(Draw draw)
{
    return QIcon(new DrawnEngine(std::move(draw)));
}

const QColor FolderFill(236, 196, 84);
const QColor FolderDark(196, 150, 40);

// The tab is drawn in the contrast-adjusted dark colour. When open, the back is drawn narrower and
// a lighter slanted flap covers its lower part, reaching past it to x = 15.5.
void folder(QPainter &p, const Ink &ink, bool open)
{
    const QColor edge = ink.accent(FolderDark);
    p.setPen(QPen(edge, 1));
    p.setBrush(edge);
    p.drawRoundedRect(QRectF(1.5, 3.5, 5, 2), 0.5, 0.5);
    p.setBrush(FolderFill);
    if (open) {
        p.drawRect(QRectF(1.5, 4.5, 12, 9));
        QPainterPath flap;
        flap.moveTo(3.5, 7.5);
        flap.lineTo(15.5, 7.5);
        flap.lineTo(13.5, 13.5);
        flap.lineTo(1.5, 13.5);
        flap.closeSubpath();
        p.setBrush(FolderFill.lighter(115));
        p.drawPath(flap);
    } else {
        p.drawRect(QRectF(1.5, 4.5, 13, 9));
    }
}

void cross(QPainter &p, const Ink &ink, QRectF box)
{
    p.setPen(QPen(ink.accent(QColor(210, 30, 30)), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(box.topLeft(), box.bottomRight());
    p.drawLine(box.topRight(), box.bottomLeft());
}

// Ten points alternate between the full radius and 0.45 of it, every 36°, starting straight up at
// −90°.
void star(QPainter &p, const Ink &ink, QPointF centre, double radius)
{
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? radius * 0.45 : radius;
        const double a = -M_PI / 2 + i * M_PI / 5;
        const QPointF pt(centre.x() + r * std::cos(a), centre.y() + r * std::sin(a));
        i ? path.lineTo(pt) : path.moveTo(pt);
    }
    path.closeSubpath();
    p.setPen(QPen(ink.accent(QColor(150, 100, 0)), 0.7));
    p.setBrush(QColor(245, 190, 0));
    p.drawPath(path);
}

void trash(QPainter &p, const Ink &ink)
{
    p.setPen(QPen(ink.text, 1));
    p.setBrush(QColor(170, 175, 180));
    p.drawRect(QRectF(3.5, 4.5, 9, 10));
    p.drawRect(QRectF(2.5, 2.5, 11, 2));
    p.drawLine(QPointF(6.5, 1.5), QPointF(9.5, 1.5));
    for (const double x : {6.0, 8.0, 10.0})
        p.drawLine(QPointF(x, 6.5), QPointF(x, 12.5));
}

void tree(QPainter &p, const Ink &ink)
{
    p.setPen(QPen(ink.text, 1));
    p.drawLine(QPointF(3.5, 4), QPointF(3.5, 12.5));
    p.drawLine(QPointF(3.5, 8.5), QPointF(7, 8.5));
    p.drawLine(QPointF(3.5, 12.5), QPointF(7, 12.5));
    p.setBrush(FolderFill);
    p.setPen(QPen(ink.accent(FolderDark), 1));
    p.drawRect(QRectF(1.5, 1.5, 5, 3));
    p.drawRect(QRectF(7.5, 7, 7, 3));
    p.drawRect(QRectF(7.5, 11, 7, 3));
}

// The first reached dots are green and the rest faint. Zero lights none, and ProgressPictureCount
// or more lights all of them.
void ring(QPainter &p, const Ink &ink, int reached)
{
    const QColor onEdge = ink.accent(QColor(20, 110, 30));
    const QColor onFill = ink.accent(QColor(40, 170, 60));
    const QColor offEdge = ink.faint(0.5);
    const QColor offFill = ink.faint(0.22);
    for (int i = 0; i < ProgressPictureCount; ++i) {
        const QPointF c = ProgressDotCentre(i);
        const bool on = i < reached;
        p.setPen(QPen(on ? onEdge : offEdge, 0.8));
        p.setBrush(on ? onFill : offFill);
        p.drawEllipse(c, 1.6, 1.6);
    }
}

void book(QPainter &p, const Ink &ink)
{
    p.setPen(QPen(ink.accent(QColor(40, 60, 120)), 1));
    p.setBrush(ink.accent(QColor(70, 110, 200)));
    p.drawRect(QRectF(2.5, 1.5, 11, 13));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 11.5, 9, 3));
    p.setPen(QPen(Qt::white, 1));
    p.drawLine(QPointF(5, 5.5), QPointF(11, 5.5));
}

const QColor Blue(30, 90, 180);

void chevrons(QPainter &p, const Ink &ink)
{
    p.setPen(QPen(ink.accent(Blue), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    for (const double x : {3.0, 8.0})
        p.drawPolyline(QPolygonF({QPointF(x, 3), QPointF(x + 5, 8), QPointF(x, 13)}));
}

void restart(QPainter &p, const Ink &ink)
{
    p.setPen(QPen(ink.accent(Blue), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(3, 3), QPointF(3, 13));
    p.drawLine(QPointF(6, 8), QPointF(14, 8));
    p.drawPolyline(QPolygonF({QPointF(10, 4), QPointF(6, 8), QPointF(10, 12)}));
}

void chart(QPainter &p, const Ink &ink)
{
    p.setPen(QPen(ink.text, 1));
    p.drawLine(QPointF(1.5, 14.5), QPointF(14.5, 14.5));
    const QColor colours[] = {QColor(210, 60, 60), QColor(60, 160, 60), QColor(60, 100, 210)};
    const double heights[] = {6, 11, 8};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(ink.accent(colours[i]));
        p.drawRect(QRectF(2.5 + i * 4, 14.5 - heights[i], 3, heights[i]));
    }
}

// The size is in painter units, so it scales with the 16-unit drawing; it is rounded and kept at
// least 1.
QFont letterFont(double pixels)
{
    QFont font(QStringLiteral("Serif"));
    font.setStyleHint(QFont::Serif);
    font.setPixelSize(std::max(1, int(std::lround(pixels))));
    return font;
}

// A letter in the style it stands for, as word processors show them.
void letter(QPainter &p, const Ink &ink, const QString &text, bool bold, bool italic)
{
    QFont font = letterFont(13);
    font.setBold(bold);
    font.setItalic(italic);
    p.setFont(font);
    p.setPen(ink.text);
    p.drawText(QRectF(0, 0, 16, 15), Qt::AlignCenter, text);
}

void underline(QPainter &p, const Ink &ink)
{
    QFont font = letterFont(12);
    p.setFont(font);
    p.setPen(ink.text);
    p.drawText(QRectF(0, -1, 16, 14), Qt::AlignCenter, QStringLiteral("U"));
    p.setPen(QPen(ink.text, 1));
    p.drawLine(QPointF(3, 14.5), QPointF(13, 14.5));
}

// An x with a small 2 raised or lowered; drawn in two pieces, since the
// typeface at hand may lack the superscript and subscript digits.
void raisedTwo(QPainter &p, const Ink &ink, bool raised)
{
    p.setPen(ink.text);
    p.setFont(letterFont(12));
    p.drawText(QRectF(0, raised ? 3 : -1, 10, 13), Qt::AlignCenter, QStringLiteral("x"));
    p.setPen(ink.accent(Blue));
    p.setFont(letterFont(8));
    p.drawText(QRectF(9, raised ? 0 : 7, 7, 9), Qt::AlignCenter, QStringLiteral("2"));
}

// Ruled lines run every 2 units from 2.5 below the top edge while they stay more than a unit above
// the bottom, inset 2 from each side.
void page(QPainter &p, const Ink &ink, QRectF box)
{
    p.setPen(QPen(ink.text, 1));
    p.setBrush(ink.paper);
    p.drawRect(box);
    p.setPen(QPen(ink.faint(0.55), 1));
    for (double y = box.top() + 2.5; y < box.bottom() - 1; y += 2)
        p.drawLine(QPointF(box.left() + 2, y), QPointF(box.right() - 2, y));
}

void landscape(QPainter &p, const Ink &ink)
{
    p.setPen(QPen(ink.text, 1));
    p.setBrush(ink.accent(QColor(150, 200, 240)));
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(245, 190, 0));
    p.drawEllipse(QPointF(11, 6), 1.7, 1.7);
    p.setBrush(ink.accent(QColor(50, 140, 60)));
    p.drawPolygon(QPolygonF({QPointF(2, 13), QPointF(6, 7), QPointF(9, 11), QPointF(11, 9), QPointF(14, 13)}));
}

void scissors(QPainter &p, const Ink &ink)
{
    p.setPen(QPen(ink.text, 1.3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4.5, 1.5), QPointF(10, 10.5));
    p.drawLine(QPointF(11.5, 1.5), QPointF(6, 10.5));
    p.setPen(QPen(ink.accent(QColor(200, 40, 40)), 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(4.5, 12.5), 2.2, 2.2);
    p.drawEllipse(QPointF(11.5, 12.5), 2.2, 2.2);
}

void clipboard(QPainter &p, const Ink &ink)
{
    p.setPen(QPen(ink.text, 1));
    p.setBrush(ink.accent(QColor(190, 140, 70)));
    p.drawRoundedRect(QRectF(2.5, 2.5, 10, 12), 1, 1);
    p.setBrush(ink.faint(0.6));
    p.drawRect(QRectF(5.5, 1.5, 4, 2.5));
    page(p, ink, QRectF(7.5, 6.5, 7, 8));
}

// Lines of text as a paragraph shows them, aligned as asked.
void textLines(QPainter &p, const Ink &ink, Qt::Alignment alignment)
{
    p.setPen(QPen(ink.text, 1.4, Qt::SolidLine, Qt::FlatCap));
    const double lengths[] = {12, 8, 12, 6};
    for (int i = 0; i < 4; ++i) {
        // Justified text makes the first three lines a full 12 long and keeps the last at 6. A
        // centred line of 8 starts at 8 − 4 = 4; right-aligned lines end at 14; others start at 2.
        const double length = alignment == Qt::AlignJustify && i < 3 ? 12 : lengths[i];
        const double left = alignment == Qt::AlignHCenter ? 8 - length / 2
            : alignment == Qt::AlignRight                 ? 14 - length
                                                          : 2;
        const double y = 3 + i * 3.3;
        p.drawLine(QPointF(left, y), QPointF(left + length, y));
    }
}

// Three items with their marks: dots, or the numbers 1 to 3.
void listItems(QPainter &p, const Ink &ink, bool numbered)
{
    for (int i = 0; i < 3; ++i) {
        const double y = 3.5 + i * 4.5;
        if (numbered) {
            p.setPen(ink.accent(Blue));
            p.setFont(letterFont(5.5));
            p.drawText(QRectF(0, y - 3, 5, 6), Qt::AlignCenter, QString::number(i + 1));
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(ink.accent(Blue));
            p.drawEllipse(QPointF(2.5, y), 1.5, 1.5);
        }
        p.setPen(QPen(ink.text, 1.4, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(6, y), QPointF(15, y));
    }
}

// Lines with an arrow that pushes them right or pulls them left.
void indentLines(QPainter &p, const Ink &ink, bool more)
{
    p.setPen(QPen(ink.text, 1.4, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(1, 2.5), QPointF(15, 2.5));
    for (const double y : {6.0, 9.5})
        p.drawLine(QPointF(7, y), QPointF(15, y));
    p.drawLine(QPointF(1, 13.5), QPointF(15, 13.5));
    p.setPen(Qt::NoPen);
    p.setBrush(ink.accent(Blue));
    const QPolygonF right({QPointF(1.5, 4.5), QPointF(5, 7.75), QPointF(1.5, 11)});
    const QPolygonF left({QPointF(5, 4.5), QPointF(1.5, 7.75), QPointF(5, 11)});
    p.drawPolygon(more ? right : left);
}

// A letter over a bar of the colour it stands for.
void colouredLetter(QPainter &p, const Ink &ink, const QString &text, const QColor &bar)
{
    p.setPen(ink.text);
    p.setFont(letterFont(11));
    p.drawText(QRectF(0, -1, 16, 12), Qt::AlignCenter, text);
    p.setPen(QPen(ink.text, 0.6));
    p.setBrush(bar);
    p.drawRect(QRectF(1.5, 11.5, 13, 3.5));
}

void chain(QPainter &p, const Ink &ink)
{
    p.setPen(QPen(ink.accent(Blue), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // The two rounded links are laid out around the centre and turned −45° to lie on the diagonal.
    // resetTransform also drops the 16-unit scaling set in scaledPixmap, so nothing may be drawn
    // after chain in the same drawing.
    p.translate(8, 8);
    p.rotate(-45);
    p.drawRoundedRect(QRectF(-7, -2.5, 7.5, 5), 2.5, 2.5);
    p.drawRoundedRect(QRectF(-0.5, -2.5, 7.5, 5), 2.5, 2.5);
    p.resetTransform();
}

void grid(QPainter &p, const Ink &ink)
{
    p.setPen(QPen(ink.text, 1));
    p.setBrush(ink.paper);
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    p.setBrush(ink.faint(0.35));
    p.drawRect(QRectF(1.5, 2.5, 13, 3.5));
    for (const double x : {5.83, 10.17})
        p.drawLine(QPointF(x, 2.5), QPointF(x, 13.5));
    p.drawLine(QPointF(1.5, 9.75), QPointF(14.5, 9.75));
}

void eraser(QPainter &p, const Ink &ink)
{
    p.setPen(ink.text);
    p.setFont(letterFont(11));
    p.drawText(QRectF(0, -2, 12, 13), Qt::AlignCenter, QStringLiteral("A"));
    p.setPen(QPen(ink.text, 0.8));
    p.setBrush(ink.accent(QColor(220, 80, 120)));
    p.drawPolygon(QPolygonF({QPointF(8, 15), QPointF(6, 13), QPointF(11, 8), QPointF(15, 12), QPointF(12, 15)}));
}

// Names from the desktop icon-naming scheme, one for each Picture; PictureIcon looks them up in
// the current theme.
const char *themeName(Picture picture)
{
    switch (picture) {
    case Picture::CategoriesTree:
        return "view-list-tree";
    case Picture::AddCategory:
        return "folder-new";
    case Picture::DeleteCategory:
        return "edit-delete";
    case Picture::AddNote:
        return "document-new";
    case Picture::Learn:
        return "accessories-dictionary";
    case Picture::Restart:
        return "go-first";
    case Picture::Postpone:
        return "media-seek-forward";
    case Picture::Statistics:
        return "x-office-spreadsheet";
    case Picture::Trash:
        return "user-trash";
    case Picture::FolderClosed:
        return "folder";
    case Picture::FolderOpen:
        return "folder-open";
    case Picture::Bold:
        return "format-text-bold";
    case Picture::Italic:
        return "format-text-italic";
    case Picture::Underline:
        return "format-text-underline";
    case Picture::Superscript:
        return "format-text-superscript";
    case Picture::Subscript:
        return "format-text-subscript";
    case Picture::InsertPicture:
        return "insert-image";
    case Picture::Cut:
        return "edit-cut";
    case Picture::Copy:
        return "edit-copy";
    case Picture::Paste:
        return "edit-paste";
    case Picture::StrikeOut:
        return "format-text-strikethrough";
    case Picture::TextColour:
        return "format-text-color";
    case Picture::Highlight:
        return "format-fill-color";
    case Picture::BulletList:
        return "format-list-unordered";
    case Picture::NumberedList:
        return "format-list-ordered";
    case Picture::Outdent:
        return "format-indent-less";
    case Picture::Indent:
        return "format-indent-more";
    case Picture::AlignLeft:
        return "format-justify-left";
    case Picture::AlignCentre:
        return "format-justify-center";
    case Picture::AlignRight:
        return "format-justify-right";
    case Picture::AlignJustify:
        return "format-justify-fill";
    case Picture::InsertLink:
        return "insert-link";
    case Picture::InsertTable:
        return "insert-table";
    case Picture::ClearFormatting:
        return "edit-clear";
    }
    return "";
}

} // namespace

// The dots lie on a circle of radius 5.6 around (8, 8). Dot 0 is straight up at (8, 2.4), and the
// rest follow clockwise, since y grows downward.
QPointF ProgressDotCentre(int i)
{
    const double a = -M_PI / 2 + i * 2 * M_PI / ProgressPictureCount;
    return {8 + 5.6 * std::cos(a), 8 + 5.6 * std::sin(a)};
}

QIcon DrawnPicture(Picture picture)
{
    // Each case pairs a Picture with its drawing; several reuse one helper with a different flag
    // or letter.
    switch (picture) {
    case Picture::CategoriesTree:
        return drawn(tree);
    case Picture::AddCategory:
        return drawn([](QPainter &p, const Ink &ink) {
            folder(p, ink, false);
            star(p, ink, QPointF(11.5, 10.5), 4.5);
        });
    case Picture::DeleteCategory:
        return drawn([](QPainter &p, const Ink &ink) {
            folder(p, ink, false);
            cross(p, ink, QRectF(8.5, 7.5, 6, 6));
        });
    case Picture::AddNote:
        // The add-note picture is the full progress ring, the same drawing as the last of
        // ProgressPictures.
        return drawn([](QPainter &p, const Ink &ink) { ring(p, ink, ProgressPictureCount); });
    case Picture::Learn:
        return drawn(book);
    case Picture::Restart:
        return drawn(restart);
    case Picture::Postpone:
        return drawn(chevrons);
    case Picture::Statistics:
        return drawn(chart);
    case Picture::Trash:
        return drawn(trash);
    case Picture::FolderClosed:
        return drawn([](QPainter &p, const Ink &ink) { folder(p, ink, false); });
    case Picture::FolderOpen:
        return drawn([](QPainter &p, const Ink &ink) { folder(p, ink, true); });
    case Picture::Bold:
        return drawn([](QPainter &p, const Ink &ink) { letter(p, ink, QStringLiteral("B"), true, false); });
    case Picture::Italic:
        return drawn([](QPainter &p, const Ink &ink) { letter(p, ink, QStringLiteral("I"), false, true); });
    case Picture::Underline:
        return drawn(underline);
    case Picture::Superscript:
        return drawn([](QPainter &p, const Ink &ink) { raisedTwo(p, ink, true); });
    case Picture::Subscript:
        return drawn([](QPainter &p, const Ink &ink) { raisedTwo(p, ink, false); });
    case Picture::InsertPicture:
        return drawn(landscape);
    case Picture::Cut:
        return drawn(scissors);
    case Picture::Copy:
        return drawn([](QPainter &p, const Ink &ink) {
            page(p, ink, QRectF(1.5, 1.5, 8, 10));
            page(p, ink, QRectF(6.5, 4.5, 8, 10));
        });
    case Picture::Paste:
        return drawn(clipboard);
    case Picture::StrikeOut:
        return drawn([](QPainter &p, const Ink &ink) {
            letter(p, ink, QStringLiteral("S"), false, false);
            p.setPen(QPen(ink.text, 1.2));
            p.drawLine(QPointF(2, 8), QPointF(14, 8));
        });
    case Picture::TextColour:
        return drawn([](QPainter &p, const Ink &ink) {
            colouredLetter(p, ink, QStringLiteral("A"), ink.accent(QColor(200, 30, 30)));
        });
    case Picture::Highlight:
        return drawn(
            [](QPainter &p, const Ink &ink) { colouredLetter(p, ink, QStringLiteral("ab"), QColor(255, 230, 0)); });
    case Picture::BulletList:
        return drawn([](QPainter &p, const Ink &ink) { listItems(p, ink, false); });
    case Picture::NumberedList:
        return drawn([](QPainter &p, const Ink &ink) { listItems(p, ink, true); });
    case Picture::Outdent:
        return drawn([](QPainter &p, const Ink &ink) { indentLines(p, ink, false); });
    case Picture::Indent:
        return drawn([](QPainter &p, const Ink &ink) { indentLines(p, ink, true); });
    case Picture::AlignLeft:
        return drawn([](QPainter &p, const Ink &ink) { textLines(p, ink, Qt::AlignLeft); });
    case Picture::AlignCentre:
        return drawn([](QPainter &p, const Ink &ink) { textLines(p, ink, Qt::AlignHCenter); });
    case Picture::AlignRight:
        return drawn([](QPainter &p, const Ink &ink) { textLines(p, ink, Qt::AlignRight); });
    case Picture::AlignJustify:
        return drawn([](QPainter &p, const Ink &ink) { textLines(p, ink, Qt::AlignJustify); });
    case Picture::InsertLink:
        return drawn(chain);
    case Picture::InsertTable:
        return drawn(grid);
    case Picture::ClearFormatting:
        return drawn(eraser);
    }
    return {};
}

QIcon PictureIcon(Picture picture)
{
    // QIcon::fromTheme returns the drawn fallback when the current theme has no icon of that name.
    return QIcon::fromTheme(QString::fromLatin1(themeName(picture)), DrawnPicture(picture));
}

QIcon ColourSwatch(const QColor &colour)
{
    return drawn([colour](QPainter &p, const Ink &ink) {
        p.setPen(QPen(ink.text, 1));
        // An invalid colour is shown filled with the text colour.
        p.setBrush(colour.isValid() ? QBrush(colour) : QBrush(ink.text));
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
    });
}

QIcon ProgressPicture(int index)
{
    // Index 0 lights one dot, so index i shows i + 1 reached dots.
    return drawn([index](QPainter &p, const Ink &ink) { ring(p, ink, index + 1); });
}

QList<QIcon> ProgressPictures()
{
    QList<QIcon> pictures;
    // Holds ProgressPictureCount icons, from one lit dot up to the full ring.
    for (int i = 0; i < ProgressPictureCount; ++i)
        pictures << ProgressPicture(i);
    return pictures;
}
