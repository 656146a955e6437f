import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zorvane

// Settings > Downloads: the papers kept for offline use, their sizes, and removal.
Page {
    id: page
    objectName: "downloadsScreen"
    background: Rectangle { color: ZorvaneTheme.pageBackground }

    DownloadsScreenState { id: screenState }

    header: ToolBar {
        Material.background: ZorvaneTheme.appBar
        Material.foreground: ZorvaneTheme.onAppBar
        Material.elevation: 0
        height: 60
        ToolButton {
            objectName: "downloadsBack"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: "arrow_back"
            font.family: ZorvaneTheme.iconFontFamily
            font.capitalization: Font.MixedCase
            font.pixelSize: 24
            Accessible.name: "Back"
            Keys.onReturnPressed: clicked()
            onClicked: Navigator.pop()
        }
        Label {
            anchors.centerIn: parent
            text: "Downloads"
            font.pixelSize: 20
            font.weight: Font.Bold
            color: ZorvaneTheme.onAppBar
        }
    }

    ListView {
        id: list
        objectName: "downloadsList"
        anchors.fill: parent
        anchors.topMargin: 16
        clip: true
        spacing: 10
        model: screenState.papers
        ScrollBar.vertical: ScrollBar {}
        header: Column {
            width: list.width
            spacing: 6
            bottomPadding: 10
            Label {
                objectName: "downloadsTotal"
                x: (list.width - Math.min(640, list.width - 32)) / 2 + 6
                text: screenState.totalText
                textFormat: Text.PlainText
                color: ZorvaneTheme.muted
                font.pixelSize: 14
            }
            Label {
                visible: screenState.error !== ""
                x: (list.width - Math.min(640, list.width - 32)) / 2 + 6
                width: Math.min(640, list.width - 32)
                text: screenState.error
                textFormat: Text.PlainText
                color: ZorvaneTheme.error
                wrapMode: Text.Wrap
            }
        }
        delegate: Rectangle {
            id: row
            required property var modelData
            objectName: "download_" + modelData.paperId
            width: Math.min(640, list.width - 32)
            x: (list.width - width) / 2
            height: 76
            radius: 20
            color: ZorvaneTheme.card
            border.width: 1
            border.color: ZorvaneTheme.cardOutline
            Rectangle {
                id: badge
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 44; height: 44; radius: 22
                color: Qt.rgba(0.416, 0.067, 0.796, 0.12)
                Label {
                    anchors.centerIn: parent
                    text: "offline_pin"
                    font.family: ZorvaneTheme.iconFontFamily
                    Accessible.ignored: true
                    font.capitalization: Font.MixedCase
                    font.pixelSize: 22
                    color: ZorvaneTheme.primary
                }
            }
            Column {
                anchors.left: badge.right
                anchors.leftMargin: 14
                anchors.right: sizeLabel.left
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Label {
                    width: parent.width
                    text: row.modelData.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 16
                    font.weight: Font.Bold
                    color: ZorvaneTheme.dark ? ZorvaneTheme.onSurface : ZorvaneTheme.darkText
                }
                Label {
                    width: parent.width
                    text: row.modelData.detail
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: ZorvaneTheme.muted
                }
            }
            Label {
                id: sizeLabel
                objectName: "downloadSize"
                anchors.right: removeButton.left
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                text: row.modelData.sizeText
                textFormat: Text.PlainText
                font.weight: Font.DemiBold
                color: ZorvaneTheme.muted
            }
            ToolButton {
                id: removeButton
                objectName: "removeDownload"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: "delete"
                font.family: ZorvaneTheme.iconFontFamily
                font.capitalization: Font.MixedCase
                font.pixelSize: 22
                Material.foreground: ZorvaneTheme.danger
                Accessible.name: "Remove " + row.modelData.title
                ToolTip.visible: hovered
                ToolTip.text: "Remove download"
                Keys.onReturnPressed: clicked()
                onClicked: screenState.remove(row.modelData.paperId)
            }
        }
    }
}
