import QtQuick

// A small line icon of the review screen, drawn on a 24-unit grid and scaled to its size, so the
// screen needs no image files: "arrowBack", "arrowForward", "bookmark", "check", "checkCircle",
// "info", "close", "tune", "eye" or "save".
Canvas {
    id: icon
    property string name
    property color color: "black"
    property real size: 24
    property real lineWidth: 2

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size
    antialiasing: true
    Accessible.ignored: true

    onNameChanged: requestPaint()
    onColorChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        if (width <= 0 || height <= 0)
            return
        ctx.scale(width / 24, height / 24)
        ctx.strokeStyle = icon.color
        ctx.fillStyle = icon.color
        ctx.lineWidth = icon.lineWidth
        ctx.lineCap = "round"
        ctx.lineJoin = "round"
        const line = points => {
            ctx.beginPath()
            ctx.moveTo(points[0][0], points[0][1])
            for (let i = 1; i < points.length; ++i)
                ctx.lineTo(points[i][0], points[i][1])
            ctx.stroke()
        }
        const circle = (x, y, r, filled) => {
            ctx.beginPath()
            ctx.arc(x, y, r, 0, 2 * Math.PI)
            if (filled)
                ctx.fill()
            else
                ctx.stroke()
        }
        switch (icon.name) {
        case "arrowBack":
            line([[20, 12], [4, 12]])
            line([[11, 5], [4, 12], [11, 19]])
            break
        case "arrowForward":
            line([[4, 12], [20, 12]])
            line([[13, 5], [20, 12], [13, 19]])
            break
        case "bookmark":
            line([[6, 3], [18, 3], [18, 21], [12, 16], [6, 21], [6, 3]])
            break
        case "check":
            line([[4, 12.5], [9.5, 18], [20, 6.5]])
            break
        case "checkCircle":
            circle(12, 12, 10, true)
            ctx.strokeStyle = "white"
            line([[7, 12.5], [10.5, 16], [17, 8.5]])
            break
        case "info":
            circle(12, 12, 9.5, false)
            line([[12, 11], [12, 17]])
            circle(12, 7.5, 1.2, true)
            break
        case "close":
            line([[6, 6], [18, 18]])
            line([[18, 6], [6, 18]])
            break
        case "tune":
            line([[3, 6], [21, 6]])
            line([[3, 12], [21, 12]])
            line([[3, 18], [21, 18]])
            circle(8, 6, 2.2, true)
            circle(16, 12, 2.2, true)
            circle(10, 18, 2.2, true)
            break
        case "eye":
            ctx.beginPath()
            ctx.moveTo(2, 12)
            ctx.quadraticCurveTo(12, 2, 22, 12)
            ctx.quadraticCurveTo(12, 22, 2, 12)
            ctx.stroke()
            circle(12, 12, 3, true)
            break
        case "save":
            line([[4, 4], [17, 4], [20, 7], [20, 20], [4, 20], [4, 4]])
            line([[8, 4], [8, 9], [15, 9], [15, 4]])
            ctx.strokeRect(8, 13, 8, 7)
            break
        }
    }
}
