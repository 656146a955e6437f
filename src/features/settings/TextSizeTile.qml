import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zorvane

// The size of question and option text, formulas included: smaller and
// larger in steps between 90 % and 150 %, with a sample at the chosen size.
Rectangle {
    id: tile
    implicitHeight: column.implicitHeight + 32
    radius: 20
    color: ZorvaneTheme.card
    border.width: 1
    border.color: ZorvaneTheme.cardOutline

    component StepButton: RoundButton {
        id: step
        property string glyph
        implicitWidth: 44
        implicitHeight: 44
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        background: Rectangle {
            radius: width / 2
            color: step.enabled ? (step.down ? ZorvaneTheme.brandVioletSoft : ZorvaneTheme.brandVioletTint)
                                : ZorvaneTheme.surfaceVariant
            border.width: step.visualFocus ? 2 : 0
            border.color: ZorvaneTheme.brandBlue
        }
        contentItem: Label {
            text: step.glyph
            font.family: ZorvaneTheme.iconFontFamily
            font.pixelSize: 22
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: step.enabled ? ZorvaneTheme.brandViolet : ZorvaneTheme.muted
            Accessible.ignored: true
        }
    }

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 12
        RowLayout {
            Layout.fillWidth: true
            spacing: 16
            Rectangle {
                Layout.preferredWidth: 44
                Layout.preferredHeight: 44
                radius: 22
                color: Qt.rgba(ZorvaneTheme.brandViolet.r, ZorvaneTheme.brandViolet.g, ZorvaneTheme.brandViolet.b, 0.12)
                Label {
                    anchors.centerIn: parent
                    text: "format_size"
                    font.family: ZorvaneTheme.iconFontFamily
                    Accessible.ignored: true
                    font.pixelSize: 22
                    color: ZorvaneTheme.dark ? Qt.lighter(ZorvaneTheme.brandViolet, 1.8) : ZorvaneTheme.brandViolet
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3
                Label {
                    Layout.fillWidth: true
                    text: "Question Text Size"
                    font.pixelSize: 16
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                    color: ZorvaneTheme.dark ? ZorvaneTheme.onSurface : ZorvaneTheme.darkText
                }
                Label {
                    Layout.fillWidth: true
                    text: "Questions, options and formulas"
                    font.pixelSize: 13
                    elide: Text.ElideRight
                    color: ZorvaneTheme.muted
                }
            }
            StepButton {
                objectName: "textSmallerButton"
                glyph: "remove"
                enabled: ThemeController.canShrinkText
                Accessible.name: "Smaller question text"
                onClicked: ThemeController.shrinkText()
            }
            Label {
                objectName: "textScaleValue"
                Layout.preferredWidth: 52
                horizontalAlignment: Text.AlignHCenter
                text: ThemeController.textScale + "%"
                font.pixelSize: 16
                font.weight: Font.Bold
                color: ZorvaneTheme.onSurface
                Accessible.name: "Question text size " + text
            }
            StepButton {
                objectName: "textLargerButton"
                glyph: "add"
                enabled: ThemeController.canEnlargeText
                Accessible.name: "Larger question text"
                onClicked: ThemeController.enlargeText()
            }
        }
        // The sample is built when the tile is first shown: the tab is built
        // behind Home at every start, which need not parse and lay out a formula.
        Loader {
            Layout.fillWidth: true
            Layout.preferredHeight: item ? item.implicitHeight : 0
            active: false
            onVisibleChanged: if (visible) active = true
            Component.onCompleted: if (visible) active = true
            sourceComponent: MixedTextView {
                objectName: "textSizeSample"
                text: "Solve for $x$: $\\frac{2x+1}{3} = 5$"
                pixelSize: Math.round(17 * ThemeController.textScale / 100)
                fontWeight: Font.Medium
                color: ZorvaneTheme.onSurface
                fontFamily: ZorvaneTheme.fontFamily
            }
        }
    }
}
