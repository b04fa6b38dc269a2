import QtQuick
import Zuv1

// The administration screens' violet gradient, running diagonally from the top left corner to the
// bottom right one, on a rounded rectangle with an optional thin border.
Canvas {
    id: gradient
    property real radius: 0
    property color startColor: Theme.adminGradientStart
    property color endColor: Theme.adminGradientEnd
    property color borderColor: "transparent"

    onStartColorChanged: requestPaint()
    onEndColorChanged: requestPaint()
    onBorderColorChanged: requestPaint()
    onRadiusChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        if (width <= 0 || height <= 0)
            return
        const r = Math.min(radius, width / 2, height / 2)
        ctx.beginPath()
        ctx.roundedRect(0.5, 0.5, width - 1, height - 1, r, r)
        const fill = ctx.createLinearGradient(0, 0, width, height)
        fill.addColorStop(0, startColor)
        fill.addColorStop(1, endColor)
        ctx.fillStyle = fill
        ctx.fill()
        if (borderColor.a > 0) {
            ctx.lineWidth = 1
            ctx.strokeStyle = borderColor
            ctx.stroke()
        }
    }
}
