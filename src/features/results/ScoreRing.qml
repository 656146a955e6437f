import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Zorvane

// The circular score gauge: green from 60 %, red below; the whole percent inside.
Item {
    id: ring
    property real percent: 0
    // The state's rounding (halves up) and colour rule, when given.
    property int rounded: Math.round(percent)
    property bool green: percent >= 60
    readonly property color tone: green ? ZorvaneTheme.success : ZorvaneTheme.danger
    implicitWidth: 100
    implicitHeight: 100
    Accessible.role: Accessible.StaticText
    Accessible.name: "Score " + rounded + "%"

    Shape {
        anchors.fill: parent
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            strokeColor: ZorvaneTheme.surfaceVariant
            strokeWidth: 5
            fillColor: "transparent"
            PathAngleArc { centerX: 50; centerY: 50; radiusX: 46; radiusY: 46; startAngle: 0; sweepAngle: 360 }
        }
        ShapePath {
            strokeColor: ring.tone
            strokeWidth: 5
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: 50; centerY: 50; radiusX: 46; radiusY: 46
                startAngle: -90
                sweepAngle: 360 * Math.max(0, Math.min(100, ring.percent)) / 100
            }
        }
    }
    Row {
        anchors.centerIn: parent
        Label {
            id: figure
            objectName: "ringFigure"
            text: ring.rounded
            textFormat: Text.PlainText
            font.pixelSize: 28
            font.weight: Font.Bold
            color: ZorvaneTheme.onSurface
        }
        Label {
            text: "%"
            font.pixelSize: 16
            anchors.baseline: figure.baseline
            color: ZorvaneTheme.onSurface
        }
    }
}
