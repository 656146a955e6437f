import QtQuick
import QtQuick.Controls
import Zorvane

// A block of explanation text: typeset as a TeX document when it looks like
// TeX, plain wrapping text otherwise, nothing when blank.
Item {
    id: view
    property string text: ""
    property color color: ZorvaneTheme.onSurface
    property int pixelSize: 16
    readonly property string trimmed: text.trim()
    readonly property bool isTeX: trimmed !== "" && LatexText.isLikelyTeX(trimmed)

    implicitWidth: isTeX ? math.implicitWidth + 8 : plain.implicitWidth
    implicitHeight: trimmed === "" ? 0 : isTeX ? math.implicitHeight + 8 : plain.implicitHeight
    visible: trimmed !== ""

    MixedTextView {
        id: math
        objectName: "latexDocument"
        visible: view.isTeX
        x: 4; y: 4
        width: view.width - 8
        documentMode: true
        text: view.isTeX ? LatexText.toMathJaxDoc(view.trimmed) : ""
        pixelSize: view.pixelSize
        color: view.color
        fontFamily: ZorvaneTheme.fontFamily
    }
    Label {
        id: plain
        objectName: "latexPlain"
        visible: !view.isTeX && view.trimmed !== ""
        width: view.width
        text: view.isTeX ? "" : view.trimmed
        wrapMode: Text.Wrap
        color: view.color
        font.pixelSize: view.pixelSize
        textFormat: Text.PlainText
    }
}
