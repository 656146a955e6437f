import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zorvane

// The flat title bar of the result screens: back, a centred bold title.
ToolBar {
    id: bar
    property string title: ""
    property bool showBack: true
    Material.background: ZorvaneTheme.card
    Material.elevation: 0
    height: 56
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        IconButton {
            objectName: "backButton"
            visible: bar.showBack
            glyph: "arrow_back"
            Accessible.name: "Back"
            onClicked: Navigator.pop()
        }
        Label {
            objectName: "screenTitle"
            Layout.fillWidth: true
            text: bar.title
            textFormat: Text.PlainText
            font.pixelSize: 18
            font.weight: Font.Bold
            color: ZorvaneTheme.onSurface
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            Accessible.name: text
        }
        Item { implicitWidth: 44; visible: bar.showBack }
    }
    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: ZorvaneTheme.outline }
}
