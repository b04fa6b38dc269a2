// Draws the program's line icons as white shapes on transparency; views tint them (the
// administration cards in the accent colour). Run once after changing a drawing and commit the
// result:
//     cmake --build build --target zuv1-draw-icons && build/tools/icons/zuv1-draw-icons src/ui/assets/images
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cstdio>
#include <functional>

namespace {

constexpr int kSize = 256;
constexpr qreal kStroke = 20;

QPen linePen(qreal width = kStroke) { return QPen(Qt::white, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// A filled arrow head with its tip at tip, pointing along angle (degrees, counter-clockwise from
// the x axis, y pointing down on screen).
void arrowHead(QPainter &p, QPointF tip, qreal angle, qreal length = 52, qreal spread = 30) {
    const auto point = [&](qreal degrees) {
        const qreal r = qDegreesToRadians(degrees);
        return tip - QPointF(length * qCos(r), -length * qSin(r));
    };
    QPainterPath head;
    head.moveTo(tip);
    head.lineTo(point(angle + spread));
    head.lineTo(point(angle - spread));
    head.closeSubpath();
    p.setPen(linePen(8));
    p.setBrush(Qt::white);
    p.drawPath(head);
}

// Two arrows chasing each other round a circle.
void synchronize(QPainter &p) {
    const QPointF centre(128, 128);
    const qreal radius = 82;
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    p.setPen(linePen());
    p.setBrush(Qt::NoBrush);
    for (const qreal start : {20.0, 200.0}) {
        const qreal span = 130;
        p.setPen(linePen());
        p.setBrush(Qt::NoBrush);
        p.drawArc(circle, int(start * 16), int(span * 16));
        // The arc runs counter-clockwise; its end points along the tangent there.
        const qreal end = qDegreesToRadians(start + span);
        const QPointF tip = centre + QPointF(radius * qCos(end), -radius * qSin(end));
        arrowHead(p, tip + QPointF(-10 * qSin(end), -10 * qCos(end)), start + span + 90, 50, 34);
    }
}

// A stack of three books lying on their sides.
void books(QPainter &p) {
    const QRectF rows[] = {{36, 166, 184, 46}, {56, 112, 168, 46}, {44, 58, 160, 46}};
    for (const QRectF &book : rows) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(book, 10, 10);
        // A label on the spine and the edge of the pages, cut out.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.drawRoundedRect(QRectF(book.left() + 22, book.top() + 16, 56, 14), 7, 7);
        p.drawRect(QRectF(book.right() - 26, book.top() + 8, 6, book.height() - 16));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
}

// An open book with lines of text on both pages.
void lessons(QPainter &p) {
    for (const int side : {-1, 1}) {
        QPainterPath page;
        page.moveTo(128 + side * 6, 74);
        page.cubicTo(128 + side * 40, 52, 128 + side * 80, 52, 128 + side * 108, 62);
        page.lineTo(128 + side * 108, 198);
        page.cubicTo(128 + side * 80, 188, 128 + side * 40, 188, 128 + side * 6, 210);
        page.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPath(page);
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setPen(linePen(10));
        for (const int y : {96, 124, 152})
            p.drawLine(QPointF(128 + side * 30, y), QPointF(128 + side * 86, y - 4));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
}

// A door frame with an arrow leaving it to the right.
void out(QPainter &p) {
    p.setPen(linePen());
    p.setBrush(Qt::NoBrush);
    QPainterPath frame;
    frame.moveTo(140, 48);
    frame.lineTo(56, 48);
    frame.lineTo(56, 208);
    frame.lineTo(140, 208);
    p.drawPath(frame);
    p.drawLine(QPointF(104, 128), QPointF(196, 128));
    arrowHead(p, QPointF(222, 128), 0, 56, 36);
}

// A sun: a disc with eight rays.
void sun(QPainter &p) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(128, 128), 46, 46);
    p.setPen(linePen(18));
    for (int i = 0; i < 8; ++i) {
        const qreal a = qDegreesToRadians(45.0 * i);
        const QPointF dir(qCos(a), qSin(a));
        p.drawLine(QPointF(128, 128) + dir * 72, QPointF(128, 128) + dir * 104);
    }
}

// A crescent moon.
void moon(QPainter &p) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(124, 132), 88, 88);
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.drawEllipse(QPointF(176, 88), 76, 76);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// An arrow pointing left.
void arrowBack(QPainter &p) {
    p.setPen(linePen(22));
    p.drawLine(QPointF(70, 128), QPointF(206, 128));
    p.drawLine(QPointF(56, 128), QPointF(120, 64));
    p.drawLine(QPointF(56, 128), QPointF(120, 192));
}

// A sheet with a folded corner and lines of text.
void document(QPainter &p) {
    QPainterPath sheet;
    sheet.moveTo(56, 28);
    sheet.lineTo(152, 28);
    sheet.lineTo(204, 80);
    sheet.lineTo(204, 228);
    sheet.lineTo(56, 228);
    sheet.closeSubpath();
    p.setPen(linePen(12));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(linePen(12));
    p.drawLine(QPointF(152, 28), QPointF(152, 80));
    p.drawLine(QPointF(152, 80), QPointF(204, 80));
    for (const int y : {124, 156, 188})
        p.drawLine(QPointF(88, y), QPointF(172, y));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: zuv1-draw-icons OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const struct {
        const char *file;
        std::function<void(QPainter &)> draw;
    } icons[] = {
        {"Synchronize.png", synchronize},
        {"Books.png", books},
        {"Lessons.png", lessons},
        {"out.png", out},
        {"sun.png", sun},
        {"moon.png", moon},
        {"arrow_back.png", arrowBack},
        {"document.png", document},
    };
    for (const auto &icon : icons) {
        QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        icon.draw(painter);
        painter.end();
        const QString path = folder.filePath(QString::fromLatin1(icon.file));
        if (!image.save(path)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
