import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zorvane

// The page both mock setups share: a collapsing header, subject chips,
// one configuration card per chosen subject and the start button.
Item {
    id: layout
    required property var setup
    property color accent: ZorvaneTheme.brandViolet
    property color accentEnd: ZorvaneTheme.brandBlue
    // The accent laid thinly over a card, opaque: a see-through fill on a
    // button lets the style's own grey layer through and it looks disabled.
    readonly property color accentTint: Qt.tint(ZorvaneTheme.card, Qt.rgba(accent.r, accent.g, accent.b, 0.12))
    // The accent as text and glyphs on that tint: in dark mode the brand
    // violet alone is too dark to read there.
    readonly property color accentInk: ZorvaneTheme.readableOn(accent, accentTint, 4.5)
    property string lockedSubject: ""
    property string headerKicker: ""
    property string headerCount: ""
    property real headerProgress: -1
    property string headerTotal: ""
    property string step1: ""
    property string step2: ""
    property bool showStep2: true
    property string startText: ""
    property Component guidance: null
    property Component cardBadge: null
    signal chooseYear(string subject)

    readonly property real contentWidth: Math.min(width - 32, 760)
    readonly property real barHeight: Math.max(72, 170 - Math.max(0, flick.contentY))

    Flickable {
        id: flick
        objectName: "mockSetupFlick"
        anchors.fill: parent
        contentHeight: body.height + 170 + 40
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: body
            y: 170 + 16
            x: (layout.width - layout.contentWidth) / 2
            width: layout.contentWidth
            spacing: 14

            // A run left unfinished (the window closed, a crash) waits to be resumed.
            Rectangle {
                objectName: "savedRunBanner"
                visible: layout.setup.savedRunTitle !== ""
                width: parent.width
                height: visible ? savedRunRow.implicitHeight + 24 : 0
                radius: 14
                color: ZorvaneTheme.infoSurface
                RowLayout {
                    id: savedRunRow
                    anchors { fill: parent; margins: 12 }
                    spacing: 12
                    Label {
                        Layout.fillWidth: true
                        text: "Unfinished mock: " + layout.setup.savedRunTitle
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.weight: Font.DemiBold
                        color: ZorvaneTheme.onInfoSurface
                    }
                    Button {
                        objectName: "resumeMockButton"
                        text: "RESUME MOCK"
                        flat: true
                        Material.foreground: ZorvaneTheme.onInfoSurface
                        font.weight: Font.Bold
                        onClicked: layout.setup.resumeMock()
                        Accessible.name: "Resume mock " + layout.setup.savedRunTitle
                    }
                }
            }

            Loader { width: parent.width; sourceComponent: layout.guidance; visible: layout.guidance !== null }

            Label {
                text: layout.step1
                textFormat: Text.PlainText
                font.pixelSize: 15
                font.weight: Font.Bold
                color: ZorvaneTheme.onSurface
            }
            Flow {
                objectName: "subjectChips"
                width: parent.width
                spacing: 8
                Repeater {
                    model: layout.setup.subjects
                    Rectangle {
                        id: chip
                        objectName: "chip_" + modelData
                        readonly property bool chosen: layout.setup.selectedSubjects.indexOf(modelData) >= 0
                        readonly property bool locked: modelData === layout.lockedSubject
                        height: 36
                        width: chipRow.implicitWidth + 24
                        radius: 18
                        color: chosen ? Qt.rgba(layout.accent.r, layout.accent.g, layout.accent.b, 0.12) : (ZorvaneTheme.dark ? ZorvaneTheme.card : "white")
                        border.color: chosen ? layout.accent : ZorvaneTheme.neutralSurface
                        opacity: locked ? 0.75 : 1
                        Row {
                            id: chipRow
                            anchors.centerIn: parent
                            spacing: 4
                            Label {
                                visible: chip.chosen
                                anchors.verticalCenter: parent.verticalCenter
                                text: "check"
                                font.family: ZorvaneTheme.iconFontFamily
                                Accessible.ignored: true
                                font.pixelSize: 16
                                color: layout.accentInk
                            }
                            Label {
                                anchors.verticalCenter: parent.verticalCenter
                                text: modelData
                                textFormat: Text.PlainText
                                font.pixelSize: 14
                                font.weight: chip.chosen ? Font.Bold : Font.Normal
                                color: chip.chosen ? layout.accentInk : ZorvaneTheme.onSurface
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            enabled: !chip.locked
                            cursorShape: Qt.PointingHandCursor
                            onClicked: layout.setup.tapChip(modelData)
                        }
                        Accessible.role: Accessible.CheckBox
                        Accessible.checked: chosen
                        Accessible.name: modelData
                        Accessible.onPressAction: if (!locked) layout.setup.tapChip(modelData)
                        // Tab reaches it and Space or Enter presses it, as a button.
                        activeFocusOnTab: true
                        Keys.onSpacePressed: if (!locked) layout.setup.tapChip(modelData)
                        Keys.onReturnPressed: if (!locked) layout.setup.tapChip(modelData)
                        Keys.onEnterPressed: if (!locked) layout.setup.tapChip(modelData)
                    }
                }
            }

            Label {
                visible: layout.showStep2
                text: layout.step2
                textFormat: Text.PlainText
                font.pixelSize: 15
                font.weight: Font.Bold
                color: ZorvaneTheme.onSurface
            }
            Repeater {
                model: layout.showStep2 ? layout.setup.cards : []
                Rectangle {
                    id: card
                    objectName: "configCard_" + modelData.subject
                    width: body.width
                    height: cardColumn.implicitHeight + 28
                    radius: 16
                    color: ZorvaneTheme.card
                    border.color: ZorvaneTheme.outline
                    ColumnLayout {
                        id: cardColumn
                        anchors { fill: parent; margins: 14 }
                        spacing: 10
                        RowLayout {
                            spacing: 10
                            Rectangle {
                                width: 36; height: 36; radius: 18
                                color: Qt.rgba(layout.accent.r, layout.accent.g, layout.accent.b, 0.15)
                                Label { textFormat: Text.PlainText; anchors.centerIn: parent; text: modelData.initial; font.weight: Font.Bold; color: layout.accentInk }
                            }
                            Label {
                                Layout.fillWidth: true
                                text: modelData.subject
                                textFormat: Text.PlainText
                                font.pixelSize: 16
                                font.weight: Font.Bold
                                elide: Text.ElideRight
                                color: ZorvaneTheme.onSurface
                            }
                            Loader {
                                property var card: modelData
                                sourceComponent: layout.cardBadge
                            }
                        }
                        Rectangle { Layout.fillWidth: true; height: 1; color: ZorvaneTheme.outline }
                        RowLayout {
                            Layout.fillWidth: true
                            ColumnLayout {
                                Layout.fillWidth: true
                                Label { text: "TIME (MINS)"; font.pixelSize: 11; font.letterSpacing: 1; color: ZorvaneTheme.muted }
                                RowLayout {
                                    IconButton {
                                        objectName: "minus_" + modelData.subject
                                        glyph: "remove_circle_outline"
                                        tint: layout.accentInk
                                        onClicked: layout.setup.minusMinutes(modelData.subject)
                                        Accessible.name: "Less time for " + modelData.subject
                                    }
                                    Label {
                                        objectName: "minutes_" + modelData.subject
                                        text: modelData.minutes
                                        textFormat: Text.PlainText
                                        font.pixelSize: 18
                                        font.weight: Font.Bold
                                        color: ZorvaneTheme.onSurface
                                        Layout.minimumWidth: 32
                                        horizontalAlignment: Text.AlignHCenter
                                    }
                                    IconButton {
                                        objectName: "plus_" + modelData.subject
                                        glyph: "add_circle_outline"
                                        tint: layout.accentInk
                                        onClicked: layout.setup.plusMinutes(modelData.subject)
                                        Accessible.name: "More time for " + modelData.subject
                                    }
                                }
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                Label { text: "SELECT YEAR"; font.pixelSize: 11; font.letterSpacing: 1; color: ZorvaneTheme.muted }
                                Button {
                                    objectName: "year_" + modelData.subject
                                    text: modelData.yearText
                                    icon.source: ""
                                    Material.foreground: layout.accentInk
                                    // Its own tinted fill, with no shadow: the style's raised
                                    // button draws through a shader effect, which a window
                                    // drawn without a GPU leaves out, fill and all.
                                    background: Rectangle {
                                        implicitWidth: 64
                                        implicitHeight: 36
                                        y: 6
                                        height: parent.height - 12
                                        radius: 8
                                        color: parent.down ? Qt.darker(layout.accentTint, 1.08)
                                             : parent.hovered ? Qt.darker(layout.accentTint, 1.03) : layout.accentTint
                                        border.width: parent.visualFocus ? 2 : 0
                                        border.color: ZorvaneTheme.brandBlue
                                    }
                                    contentItem: Row {
                                        spacing: 6
                                        Label { text: "calendar_today"; font.family: ZorvaneTheme.iconFontFamily; font.pixelSize: 16; color: layout.accentInk; anchors.verticalCenter: parent.verticalCenter; Accessible.ignored: true }
                                        Label { textFormat: Text.PlainText; text: modelData.yearText; font.weight: Font.Bold; color: layout.accentInk; anchors.verticalCenter: parent.verticalCenter }
                                    }
                                    onClicked: layout.chooseYear(modelData.subject)
                                    Accessible.name: "Select year for " + modelData.subject
                                }
                            }
                        }
                    }
                }
            }

            Button {
                id: startButton
                objectName: "startMockButton"
                width: parent.width
                height: ZorvaneTheme.buttonHeight
                enabled: layout.setup.canStart
                text: layout.startText
                // Disabled, a fill of the page's own tone: a grey meant for white would
                // glare on the dark page.
                background: Rectangle { radius: 14; color: startButton.enabled ? layout.accent : ZorvaneTheme.surfaceVariant }
                contentItem: Label {
                    text: startButton.text
                    color: startButton.enabled ? "white" : ZorvaneTheme.neutral
                    font.weight: Font.Bold
                    font.letterSpacing: 1
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: layout.setup.startMock()
                Accessible.name: text
            }
        }
    }

    // The header band collapses into a pinned bar as the page scrolls.
    Rectangle {
        objectName: "mockSetupHeader"
        width: layout.width
        height: layout.barHeight
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: layout.accent }
            GradientStop { position: 1; color: layout.accentEnd }
        }
        IconButton {
            objectName: "setupBack"
            x: 8; y: 8
            glyph: "arrow_back"
            tint: "white"
            onClicked: Navigator.pop()
            Accessible.name: "Back"
        }
        Column {
            anchors.centerIn: parent
            spacing: 4
            width: Math.min(parent.width - 120, 360)
            Label {
                visible: layout.barHeight > 120
                width: parent.width
                text: layout.headerKicker
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 12
                font.letterSpacing: 3
                font.weight: Font.Bold
                horizontalAlignment: Text.AlignHCenter
            }
            Label {
                objectName: "headerCount"
                width: parent.width
                text: layout.headerCount
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 20
                font.weight: Font.Bold
                horizontalAlignment: Text.AlignHCenter
                Accessible.name: text
            }
            ProgressBar {
                visible: layout.headerProgress >= 0 && layout.barHeight > 100
                width: parent.width
                value: layout.headerProgress
                Material.accent: "white"
            }
            Label {
                objectName: "headerTotal"
                width: parent.width
                text: layout.headerTotal
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 13
                horizontalAlignment: Text.AlignHCenter
                Accessible.name: text
            }
        }
    }
}
