import QtQuick
import QtQuick.Controls
import Zorvane

// A round, flat button showing one Material icon by its ligature name.
ToolButton {
    id: button
    property string glyph: "arrow_back"
    property color tint: ZorvaneTheme.onSurface
    property int glyphSize: 24
    implicitWidth: 44
    implicitHeight: 44
    contentItem: Label {
        text: button.glyph
        font.family: ZorvaneTheme.iconFontFamily
        font.pixelSize: button.glyphSize
        color: button.tint
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        // The ligature's name ("close", "apps") is not for reading out: the button says what it does.
        Accessible.ignored: true
    }
}
