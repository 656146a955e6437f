import QtQuick
import QtQuick.Shapes
import Zorvane

// The brand gradient, violet at the top-left to blue at the bottom-right.
Item {
    id: band
    property real bottomRadius: 0

    Shape {
        anchors.fill: parent
        layer.enabled: band.bottomRadius > 0
        layer.samples: 4
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0; y1: 0
                x2: band.width; y2: band.height
                GradientStop { position: 0; color: ZorvaneTheme.brandViolet }
                GradientStop { position: 1; color: ZorvaneTheme.brandBlue }
            }
            startX: 0; startY: 0
            PathLine { x: band.width; y: 0 }
            PathLine { x: band.width; y: band.height - band.bottomRadius }
            PathArc {
                x: band.width - band.bottomRadius; y: band.height
                radiusX: band.bottomRadius; radiusY: band.bottomRadius
            }
            PathLine { x: band.bottomRadius; y: band.height }
            PathArc {
                x: 0; y: band.height - band.bottomRadius
                radiusX: band.bottomRadius; radiusY: band.bottomRadius
            }
            PathLine { x: 0; y: 0 }
        }
    }
}
