import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zorvane

// One image fetched once when the tile is created: a spinner while it comes,
// a grey "Image not available" box when it cannot, the picture (rounded, at
// most maxHeight high, 10 below) when it does.
Item {
    id: tile
    property string url: ""
    property int maxHeight: 200
    readonly property alias status: tileState.status

    implicitWidth: 240
    implicitHeight: content.height
    Accessible.role: Accessible.Graphic
    Accessible.name: tileState.status === ImageTileState.Loaded ? "Image"
                   : tileState.status === ImageTileState.Loading ? "Loading image"
                   : tileState.status === ImageTileState.Unavailable ? "Image not available" : "Error loading image"

    ImageTileState {
        id: tileState
        url: tile.url
    }
    Component.onCompleted: tileState.start()

    Item {
        id: content
        width: parent.width
        height: tileState.status === ImageTileState.Loading ? 48
              : tileState.status === ImageTileState.Unavailable ? 120
              : tileState.status === ImageTileState.Loaded ? picture.height + 10
              : failedLabel.implicitHeight + 10

        BusyIndicator {
            objectName: "imageSpinner"
            visible: tileState.status === ImageTileState.Loading
            running: visible
            width: 32; height: 32
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
        }

        Rectangle {
            objectName: "imageUnavailable"
            visible: tileState.status === ImageTileState.Unavailable
            width: parent.width
            height: 120
            radius: 8
            color: ZorvaneTheme.surfaceVariant
            Label {
                anchors.centerIn: parent
                text: "Image not available"
                color: ZorvaneTheme.muted
                font.pixelSize: 14
            }
        }

        RoundedImage {
            id: picture
            objectName: "imagePicture"
            visible: tileState.status === ImageTileState.Loaded
            image: tileState.image
            radius: 8
            // Never larger than the picture itself, never wider than the tile,
            // never higher than maxHeight.
            readonly property real fit: tileState.imageWidth > 0
                ? Math.min(1, tile.maxHeight / tileState.imageHeight, tile.width / tileState.imageWidth) : 0
            width: Math.round(tileState.imageWidth * fit)
            height: Math.round(tileState.imageHeight * fit)
        }

        Label {
            id: failedLabel
            objectName: "imageError"
            visible: tileState.status === ImageTileState.Undecodable
            text: "Error loading image"
            color: ZorvaneTheme.error
            font.pixelSize: 14
        }
    }
}
