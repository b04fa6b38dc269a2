#pragma once

#include <QColor>
#include <QQuickPaintedItem>

// A three-quarter circle with round ends, painted into the item's image once per size or colour; the
// view turns the item to make it spin. The start-up screen shows it from its first frame, and unlike a
// Canvas it needs no 2D context built in JavaScript first.
class ArcSpinnerItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY strokeWidthChanged)

public:
    explicit ArcSpinnerItem(QQuickItem *parent = nullptr);

    // Makes the type available to the views as ArcSpinner in the module Zuv1.Items.
    static void registerType();

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    qreal strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(qreal width);

    void paint(QPainter *painter) override;

signals:
    void colorChanged();
    void strokeWidthChanged();

private:
    QColor m_color{Qt::black};
    qreal m_strokeWidth = 5;
};
