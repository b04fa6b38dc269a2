#include "ArcSpinnerItem.h"

#include <QPainter>
#include <QPen>
#include <QtQml/qqml.h>
#include <algorithm>

ArcSpinnerItem::ArcSpinnerItem(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void ArcSpinnerItem::registerType() { qmlRegisterType<ArcSpinnerItem>("Zuv1.Items", 1, 0, "ArcSpinner"); }

void ArcSpinnerItem::setColor(const QColor &color) {
    if (color == m_color) return;
    m_color = color;
    update();
    emit colorChanged();
}

void ArcSpinnerItem::setStrokeWidth(qreal width) {
    if (width == m_strokeWidth) return;
    m_strokeWidth = width;
    update();
    emit strokeWidthChanged();
}

void ArcSpinnerItem::paint(QPainter *painter) {
    const qreal side = std::min(width(), height());
    if (side <= m_strokeWidth) return;
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, m_strokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter->setPen(pen);
    // The stroke lies wholly inside the item; the arc starts at three o'clock and runs clockwise to
    // twelve (QPainter counts angles anticlockwise, in sixteenths of a degree).
    const qreal inset = m_strokeWidth / 2;
    const QRectF circle((width() - side) / 2 + inset, (height() - side) / 2 + inset, side - m_strokeWidth,
                        side - m_strokeWidth);
    painter->drawArc(circle, 0, -270 * 16);
}
