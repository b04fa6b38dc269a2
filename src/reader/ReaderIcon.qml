import QtQuick

// A small line icon of the reader, drawn on a 24-unit grid and scaled to its size, so the screen
// needs no image files: "arrowBack", "arrowForward", "bookmark", "bookmarkFilled", "search",
// "close", "download", "textSmaller" or "textLarger".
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
        const path = points => {
            ctx.beginPath()
            ctx.moveTo(points[0][0], points[0][1])
            for (let i = 1; i < points.length; ++i)
                ctx.lineTo(points[i][0], points[i][1])
        }
        const line = points => {
            path(points)
            ctx.stroke()
        }
        // A letter A with its foot at (x, bottom), h high, and a plus or minus beside it.
        const letter = (x, bottom, h) => {
            const w = h * 0.8
            line([[x, bottom], [x + w / 2, bottom - h], [x + w, bottom]])
            line([[x + w * 0.2, bottom - h * 0.38], [x + w * 0.8, bottom - h * 0.38]])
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
        case "bookmarkFilled":
            path([[6, 3], [18, 3], [18, 21], [12, 16], [6, 21], [6, 3]])
            ctx.fill()
            ctx.stroke()
            break
        case "search":
            ctx.beginPath()
            ctx.arc(10, 10, 6.5, 0, 2 * Math.PI)
            ctx.stroke()
            line([[15, 15], [21, 21]])
            break
        case "close":
            line([[6, 6], [18, 18]])
            line([[18, 6], [6, 18]])
            break
        case "download":
            line([[12, 3], [12, 15]])
            line([[7, 10], [12, 15], [17, 10]])
            line([[4, 17], [4, 21], [20, 21], [20, 17]])
            break
        case "textSmaller":
            letter(3, 20, 11)
            line([[15, 8], [22, 8]])
            break
        case "textLarger":
            letter(1, 21, 17)
            line([[15.5, 6], [22.5, 6]])
            line([[19, 2.5], [19, 9.5]])
            break
        }
    }
}
