#include "pictures.h"

#include "notes_list.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <functional>

namespace {

using Draw = std::function<void(QPainter &)>;

// Drawn on a 16-unit square at 16 and 32 pixels, so it stays sharp on dense screens.
QIcon drawn(const Draw &draw)
{
    QIcon icon;
    for (const int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 16.0, size / 16.0);
        draw(p);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

const QColor Outline(60, 60, 60);
const QColor FolderFill(236, 196, 84);
const QColor FolderDark(196, 150, 40);

void folder(QPainter &p, bool open)
{
    p.setPen(QPen(FolderDark, 1));
    p.setBrush(FolderDark);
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

void cross(QPainter &p, QRectF box)
{
    p.setPen(QPen(QColor(210, 30, 30), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(box.topLeft(), box.bottomRight());
    p.drawLine(box.topRight(), box.bottomLeft());
}

void star(QPainter &p, QPointF centre, double radius)
{
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? radius * 0.45 : radius;
        const double a = -M_PI / 2 + i * M_PI / 5;
        const QPointF pt(centre.x() + r * std::cos(a), centre.y() + r * std::sin(a));
        i ? path.lineTo(pt) : path.moveTo(pt);
    }
    path.closeSubpath();
    p.setPen(QPen(QColor(150, 100, 0), 0.7));
    p.setBrush(QColor(255, 220, 40));
    p.drawPath(path);
}

void trash(QPainter &p)
{
    p.setPen(QPen(Outline, 1));
    p.setBrush(QColor(170, 175, 180));
    p.drawRect(QRectF(3.5, 4.5, 9, 10));
    p.drawRect(QRectF(2.5, 2.5, 11, 2));
    p.drawLine(QPointF(6.5, 1.5), QPointF(9.5, 1.5));
    for (const double x : {6.0, 8.0, 10.0})
        p.drawLine(QPointF(x, 6.5), QPointF(x, 12.5));
}

void tree(QPainter &p)
{
    p.setPen(QPen(Outline, 1));
    p.drawLine(QPointF(3.5, 4), QPointF(3.5, 12.5));
    p.drawLine(QPointF(3.5, 8.5), QPointF(7, 8.5));
    p.drawLine(QPointF(3.5, 12.5), QPointF(7, 12.5));
    p.setBrush(FolderFill);
    p.setPen(QPen(FolderDark, 1));
    p.drawRect(QRectF(1.5, 1.5, 5, 3));
    p.drawRect(QRectF(7.5, 7, 7, 3));
    p.drawRect(QRectF(7.5, 11, 7, 3));
}

void ring(QPainter &p, int reached)
{
    for (int i = 0; i < ProgressPictureCount; ++i) {
        const QPointF c = ProgressDotCentre(i);
        const bool on = i < reached;
        p.setPen(QPen(on ? QColor(20, 110, 30) : QColor(150, 150, 150), 0.8));
        p.setBrush(on ? QColor(40, 170, 60) : QColor(235, 235, 235));
        p.drawEllipse(c, 1.6, 1.6);
    }
}

void book(QPainter &p)
{
    p.setPen(QPen(QColor(40, 60, 120), 1));
    p.setBrush(QColor(70, 110, 200));
    p.drawRect(QRectF(2.5, 1.5, 11, 13));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 11.5, 9, 3));
    p.setPen(QPen(Qt::white, 1));
    p.drawLine(QPointF(5, 5.5), QPointF(11, 5.5));
}

void chevrons(QPainter &p)
{
    p.setPen(QPen(QColor(30, 90, 180), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    for (const double x : {3.0, 8.0})
        p.drawPolyline(QPolygonF({QPointF(x, 3), QPointF(x + 5, 8), QPointF(x, 13)}));
}

void restart(QPainter &p)
{
    p.setPen(QPen(QColor(30, 90, 180), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(3, 3), QPointF(3, 13));
    p.drawLine(QPointF(6, 8), QPointF(14, 8));
    p.drawPolyline(QPolygonF({QPointF(10, 4), QPointF(6, 8), QPointF(10, 12)}));
}

void chart(QPainter &p)
{
    p.setPen(QPen(Outline, 1));
    p.drawLine(QPointF(1.5, 14.5), QPointF(14.5, 14.5));
    const QColor colours[] = {QColor(210, 60, 60), QColor(60, 160, 60), QColor(60, 100, 210)};
    const double heights[] = {6, 11, 8};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(colours[i]);
        p.drawRect(QRectF(2.5 + i * 4, 14.5 - heights[i], 3, heights[i]));
    }
}

const char *themeName(Picture picture)
{
    switch (picture) {
    case Picture::CategoriesTree: return "view-list-tree";
    case Picture::AddCategory: return "folder-new";
    case Picture::DeleteCategory: return "edit-delete";
    case Picture::AddNote: return "document-new";
    case Picture::Learn: return "accessories-dictionary";
    case Picture::Restart: return "go-first";
    case Picture::Postpone: return "media-seek-forward";
    case Picture::Statistics: return "x-office-spreadsheet";
    case Picture::Trash: return "user-trash";
    case Picture::FolderClosed: return "folder";
    case Picture::FolderOpen: return "folder-open";
    }
    return "";
}

} // namespace

QPointF ProgressDotCentre(int i)
{
    const double a = -M_PI / 2 + i * 2 * M_PI / ProgressPictureCount;
    return {8 + 5.6 * std::cos(a), 8 + 5.6 * std::sin(a)};
}

QIcon DrawnPicture(Picture picture)
{
    switch (picture) {
    case Picture::CategoriesTree: return drawn(tree);
    case Picture::AddCategory:
        return drawn([](QPainter &p) {
            folder(p, false);
            star(p, QPointF(11.5, 10.5), 4.5);
        });
    case Picture::DeleteCategory:
        return drawn([](QPainter &p) {
            folder(p, false);
            cross(p, QRectF(8.5, 7.5, 6, 6));
        });
    case Picture::AddNote: return drawn([](QPainter &p) { ring(p, ProgressPictureCount); });
    case Picture::Learn: return drawn(book);
    case Picture::Restart: return drawn(restart);
    case Picture::Postpone: return drawn(chevrons);
    case Picture::Statistics: return drawn(chart);
    case Picture::Trash: return drawn(trash);
    case Picture::FolderClosed: return drawn([](QPainter &p) { folder(p, false); });
    case Picture::FolderOpen: return drawn([](QPainter &p) { folder(p, true); });
    }
    return {};
}

QIcon PictureIcon(Picture picture)
{
    return QIcon::fromTheme(QString::fromLatin1(themeName(picture)), DrawnPicture(picture));
}

QIcon ProgressPicture(int index)
{
    return drawn([index](QPainter &p) { ring(p, index + 1); });
}

QList<QIcon> ProgressPictures()
{
    QList<QIcon> pictures;
    for (int i = 0; i < ProgressPictureCount; ++i)
        pictures << ProgressPicture(i);
    return pictures;
}
