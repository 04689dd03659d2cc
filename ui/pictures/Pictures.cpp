#include "ui/pictures/Pictures.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

namespace pictures {

namespace {

// The key colour of every button picture. No shape uses it: where it appeared inside a shape
// the button would show a hole.
const QColor kBackground(192, 192, 192);

const QColor kInk(64, 64, 64);
const QColor kSheetLine(150, 150, 150);
const QColor kFold(224, 224, 224);

// Paints a button picture: width x height pixels of background, then draw() antialiased.
template <typename Draw> QPixmap buttonPicture(int width, int height, Draw draw)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(kBackground);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter);
    }
    return QPixmap::fromImage(image);
}

QPen pen(const QColor& color, qreal width)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A white sheet from (left, top) to (right, bottom) whose upper-right corner is folded down
// by `fold` pixels. Coordinates lie on pixel centres so that the 1-pixel outline is crisp.
void drawSheet(QPainter& painter, qreal left, qreal top, qreal right, qreal bottom, qreal fold)
{
    const QPolygonF sheet{
        {left, top}, {right - fold, top}, {right, top + fold}, {right, bottom}, {left, bottom}};
    painter.setPen(QPen(kInk, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::white);
    painter.drawPolygon(sheet);
    const QPolygonF corner{{right - fold, top}, {right - fold, top + fold}, {right, top + fold}};
    painter.setBrush(kFold);
    painter.drawPolygon(corner);
}

void drawTextLines(QPainter& painter, qreal left, qreal right, std::initializer_list<qreal> rows)
{
    painter.setPen(QPen(kSheetLine, 1, Qt::SolidLine, Qt::FlatCap));
    for (const qreal y : rows) {
        painter.drawLine(QPointF(left, y), QPointF(right, y));
    }
}

// A line drawn twice: a wider dark stroke under a narrower coloured one, so the shape stands
// out on any button colour.
void drawOutlinedLine(QPainter& painter, const QPainterPath& path, const QColor& fill,
                      const QColor& outline, qreal width)
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(pen(outline, width + 2));
    painter.drawPath(path);
    painter.setPen(pen(fill, width));
    painter.drawPath(path);
}

} // namespace

QPixmap openBase()
{
    return buttonPicture(16, 16, [](QPainter& painter) {
        const QColor edge(107, 74, 10);
        painter.setPen(QPen(edge, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.setBrush(QColor(214, 160, 48));
        painter.drawPolygon(
            QPolygonF{{1.5, 2.5}, {6.5, 2.5}, {7.5, 4.5}, {13.5, 4.5}, {13.5, 13.5}, {1.5, 13.5}});
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(3.5, 5.5, 8, 5));
        painter.setBrush(QColor(255, 222, 110));
        painter.drawPolygon(QPolygonF{{1.5, 13.5}, {4.5, 7.5}, {15.5, 7.5}, {12.5, 13.5}});
    });
}

QPixmap addDialog()
{
    return buttonPicture(19, 19, [](QPainter& painter) {
        drawSheet(painter, 1.5, 1.5, 13.5, 17.5, 4);
        drawTextLines(painter, 3.5, 8.5, {7.5, 9.5, 11.5});
        painter.setPen(QPen(QColor(20, 100, 35), 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.setBrush(QColor(50, 170, 70));
        painter.drawPolygon(QPolygonF{{11.5, 9.5},
                                      {15.5, 9.5},
                                      {15.5, 11.5},
                                      {17.5, 11.5},
                                      {17.5, 15.5},
                                      {15.5, 15.5},
                                      {15.5, 17.5},
                                      {11.5, 17.5},
                                      {11.5, 15.5},
                                      {9.5, 15.5},
                                      {9.5, 11.5},
                                      {11.5, 11.5}});
    });
}

QPixmap add()
{
    return buttonPicture(21, 21, [](QPainter& painter) {
        QPainterPath tick;
        tick.moveTo(4, 12);
        tick.lineTo(8.5, 16.5);
        tick.lineTo(18, 5.5);
        drawOutlinedLine(painter, tick, QColor(40, 175, 55), QColor(15, 95, 30), 3);

        const QColor blue(30, 90, 210);
        QPainterPath arrow;
        arrow.moveTo(2.5, 9);
        arrow.lineTo(2.5, 6);
        arrow.quadTo(2.5, 3, 5.5, 3);
        arrow.lineTo(7, 3);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(pen(blue, 1.6));
        painter.drawPath(arrow);
        painter.setPen(Qt::NoPen);
        painter.setBrush(blue);
        painter.drawPolygon(QPolygonF{{6.5, 0.2}, {10.8, 3}, {6.5, 5.8}});
    });
}

QPixmap remove()
{
    return buttonPicture(21, 18, [](QPainter& painter) {
        painter.setPen(QPen(kInk, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(1.5, 1.5, 14, 11));
        drawTextLines(painter, 3.5, 13.5, {4.5, 7, 9.5});
        painter.setPen(QPen(QColor(120, 15, 15), 1));
        painter.setBrush(QColor(220, 40, 40));
        painter.drawRoundedRect(QRectF(6.5, 10.5, 13, 5), 1.5, 1.5);
    });
}

QPixmap save()
{
    return buttonPicture(18, 18, [](QPainter& painter) {
        const QColor body(44, 79, 163);
        const QColor edge(20, 39, 90);
        painter.setPen(QPen(edge, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.setBrush(body);
        painter.drawPolygon(
            QPolygonF{{1.5, 1.5}, {14.5, 1.5}, {16.5, 3.5}, {16.5, 16.5}, {1.5, 16.5}});
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(4.5, 1.5, 9, 6));
        drawTextLines(painter, 6, 12, {3.5, 5.5});
        painter.setPen(QPen(edge, 1));
        painter.setBrush(QColor(216, 216, 216));
        painter.drawRect(QRectF(4.5, 10.5, 9, 6));
        painter.setPen(Qt::NoPen);
        painter.setBrush(body);
        painter.drawRect(QRectF(9.5, 11.5, 2, 4));
    });
}

QPixmap search()
{
    return buttonPicture(18, 19, [](QPainter& painter) {
        painter.setPen(pen(QColor(90, 55, 25), 3.5));
        painter.drawLine(QPointF(11.5, 11.5), QPointF(15.5, 16));
        QRadialGradient glass(QPointF(5.5, 5), 6);
        glass.setColorAt(0, Qt::white);
        glass.setColorAt(1, QColor(150, 200, 245));
        painter.setPen(QPen(QColor(40, 40, 40), 1.8));
        painter.setBrush(glass);
        painter.drawEllipse(QPointF(7, 7), 5.2, 5.2);
    });
}

QPixmap clear()
{
    return buttonPicture(19, 19,
                         [](QPainter& painter) { drawSheet(painter, 3.5, 1.5, 15.5, 17.5, 4); });
}

QPixmap exit()
{
    return buttonPicture(18, 19, [](QPainter& painter) {
        const auto cross = [](qreal offset) {
            QPainterPath path;
            path.moveTo(3 + offset, 3 + offset);
            path.lineTo(13 + offset, 13 + offset);
            path.moveTo(13 + offset, 3 + offset);
            path.lineTo(3 + offset, 13 + offset);
            return path;
        };
        painter.setBrush(Qt::NoBrush);
        painter.setPen(pen(QColor(60, 60, 60), 3.5));
        painter.drawPath(cross(1.5));
        painter.setPen(pen(QColor(225, 30, 30), 3.5));
        painter.drawPath(cross(0));
    });
}

QIcon mainIcon()
{
    // Drawn without antialiasing in the 16 standard colours only.
    const QColor black(Qt::black), gray(128, 128, 128), silver(192, 192, 192), white(Qt::white);
    const QColor olive(128, 128, 0), yellow(255, 255, 0), red(255, 0, 0), blue(0, 0, 255),
        lime(0, 255, 0), navy(0, 0, 128);

    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setPen(black);
        // Index cards standing in the box, each with a coloured tab.
        const struct
        {
            int left, top;
            QColor tab;
            int tabLeft;
        } cards[] = {{4, 6, red, 6}, {7, 9, blue, 14}, {10, 12, lime, 21}};
        for (const auto& card : cards) {
            painter.setBrush(card.tab);
            painter.drawRect(card.tabLeft, card.top - 3, 5, 3);
            painter.setBrush(white);
            painter.drawRect(card.left, card.top, 18, 14);
            painter.setPen(gray);
            for (int y = card.top + 3; y < card.top + 10; y += 2) {
                painter.drawLine(card.left + 2, y, card.left + 15, y);
            }
            painter.setPen(black);
        }
        // The box's front with its label holder.
        painter.setBrush(olive);
        painter.drawRect(1, 18, 29, 12);
        painter.setPen(yellow);
        painter.drawLine(2, 19, 29, 19);
        painter.setPen(black);
        painter.setBrush(silver);
        painter.drawRect(10, 22, 11, 5);
        painter.setBrush(white);
        painter.setPen(navy);
        painter.drawRect(12, 23, 7, 3);
    }
    return QIcon(QPixmap::fromImage(image));
}

QPixmap programPicture(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Drawn on a 100 x 100 grid. The disc is seen at a slant: squashed to 4/5 of its height,
        // with its rim showing below.
        painter.scale(size / 100.0, size / 100.0);
        const QPointF centre(50, 48);
        const qreal radiusX = 47, radiusY = 37.6;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(150, 110, 0));
        painter.drawEllipse(centre + QPointF(0, 5), radiusX, radiusY);
        QRadialGradient face(centre - QPointF(15, 14), 70);
        face.setColorAt(0, QColor(255, 245, 120));
        face.setColorAt(1, QColor(235, 185, 0));
        painter.setPen(QPen(QColor(110, 80, 0), 2.5));
        painter.setBrush(face);
        painter.drawEllipse(centre, radiusX, radiusY);

        // The sign: a central dot and three blades 60 degrees wide, one pointing down.
        painter.translate(centre);
        painter.scale(1, radiusY / radiusX);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        const qreal dot = 7, inner = 11, outer = 37;
        painter.drawEllipse(QPointF(0, 0), dot, dot);
        const QRectF innerBox(-inner, -inner, 2 * inner, 2 * inner);
        const QRectF outerBox(-outer, -outer, 2 * outer, 2 * outer);
        for (const qreal start : {240.0, 0.0, 120.0}) {
            QPainterPath blade;
            blade.arcMoveTo(outerBox, start);
            blade.arcTo(outerBox, start, 60);
            blade.arcTo(innerBox, start + 60, -60);
            blade.closeSubpath();
            painter.drawPath(blade);
        }
    }
    return QPixmap::fromImage(image);
}

QIcon programIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 48}) {
        icon.addPixmap(programPicture(size));
    }
    return icon;
}

} // namespace pictures
