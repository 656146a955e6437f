import QtQuick
import Zorvane

// The brand gradient, violet on the left to blue on the right, optionally with
// rounded bottom corners. A band is much wider than tall, so a horizontal ramp
// reads as the brand's diagonal and keeps the scene graph on its fast path.
Item {
    id: band
    property real bottomRadius: 0
    clip: bottomRadius > 0

    Rectangle {
        y: -band.bottomRadius
        width: band.width
        height: band.height + band.bottomRadius
        radius: band.bottomRadius
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: ZorvaneTheme.brandViolet }
            GradientStop { position: 1; color: ZorvaneTheme.brandBlue }
        }
    }
}
