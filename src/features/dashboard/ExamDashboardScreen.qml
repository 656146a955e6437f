import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zorvane

// One exam body's subjects, each with the student's mastery, leading to the
// subject's past papers.
Page {
    id: page
    objectName: "examDashboardScreen"
    property string examBody: ""
    background: Rectangle { color: ZorvaneTheme.pageBackground }

    ExamDashboardScreenState {
        id: screenState
        examBody: page.examBody
    }
    readonly property alias dashboardState: screenState
    Component.onCompleted: screenState.start()

    readonly property real columnWidth: Math.min(width - 32, 760)
    readonly property real headerHeight: 200
    readonly property real barHeight: 60

    Flickable {
        id: flick
        objectName: "examDashboardFlick"
        anchors.fill: parent
        contentHeight: content.height
        boundsBehavior: Flickable.DragAndOvershootBounds
        flickableDirection: Flickable.VerticalFlick
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: content
            width: flick.width
            spacing: 0

            Item {
                id: header
                width: parent.width
                height: page.headerHeight
                Item {
                    anchors.fill: parent
                    scale: 1 + Math.max(0, -flick.contentY) / header.height
                    transformOrigin: Item.Bottom
                    GradientBand { anchors.fill: parent }
                    LogoWatermark {
                        // The app's faint mark behind the title.
                        anchors.right: parent.right
                        anchors.rightMargin: 24
                        anchors.verticalCenter: parent.verticalCenter
                        size: 144
                        rotation: -14
                        opacity: 0.10
                    }
                }
                Column {
                    x: (parent.width - page.columnWidth) / 2
                    width: page.columnWidth
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 28
                    spacing: 4
                    Label {
                        objectName: "examDashboardTitle"
                        width: parent.width
                        text: page.examBody
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 30
                        font.weight: Font.ExtraBold
                        elide: Text.ElideRight
                    }
                    Label {
                        text: "Choose a subject to practise"
                        color: ZorvaneTheme.onGradientMuted
                        font.pixelSize: 15
                    }
                }
            }

            Column {
                x: (parent.width - width) / 2
                width: page.columnWidth
                topPadding: 20
                bottomPadding: 120
                spacing: 14

                TextField {
                    id: search
                    objectName: "masterySearch"
                    width: parent.width
                    height: 54
                    placeholderText: "Search subject..."
                    placeholderTextColor: ZorvaneTheme.muted
                    color: ZorvaneTheme.onSurface
                    font.pixelSize: 15
                    leftPadding: 48
                    topPadding: 0
                    bottomPadding: 0
                    verticalAlignment: TextInput.AlignVCenter
                    text: screenState.searchText
                    onTextEdited: screenState.searchText = text
                    Accessible.name: "Search subject"
                    background: Rectangle {
                        radius: ZorvaneTheme.fieldRadius
                        color: ZorvaneTheme.inputFill
                        border.width: search.activeFocus ? 1.5 : 1
                        border.color: search.activeFocus ? ZorvaneTheme.focusBorder : ZorvaneTheme.outline
                    }
                    Label {
                        x: 16
                        anchors.verticalCenter: parent.verticalCenter
                        text: "search"
                        font.family: ZorvaneTheme.iconFontFamily
                        Accessible.ignored: true
                        font.pixelSize: 22
                        color: ZorvaneTheme.muted
                    }
                }

                Label {
                    topPadding: 6
                    text: "Your Subject Mastery"
                    font.pixelSize: 19
                    font.weight: Font.Bold
                    color: ZorvaneTheme.onSurface
                }

                Repeater {
                    model: screenState.cards
                    Rectangle {
                        id: card
                        objectName: "masteryCard"
                        required property var modelData
                        // Black stays readable on a dark card.
                        readonly property color tint: ZorvaneTheme.dark && modelData.color.hslLightness < 0.2
                                                      ? ZorvaneTheme.onSurface : modelData.color
                        width: parent.width
                        height: 88
                        radius: 18
                        color: ZorvaneTheme.card
                        border.width: 1
                        border.color: cardMouse.containsMouse ? modelData.color : ZorvaneTheme.outline
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData.title + ", " + modelData.masteryText
                        Accessible.onPressAction: screenState.openSubject(modelData.title)
                        // Tab reaches it and Space or Enter presses it, as a button.
                        activeFocusOnTab: true
                        Keys.onSpacePressed: screenState.openSubject(modelData.title)
                        Keys.onReturnPressed: screenState.openSubject(modelData.title)
                        Keys.onEnterPressed: screenState.openSubject(modelData.title)

                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 16
                            anchors.rightMargin: 14
                            spacing: 14
                            Rectangle {
                                id: glyphCircle
                                width: 48; height: 48; radius: 24
                                color: Qt.rgba(card.modelData.color.r, card.modelData.color.g, card.modelData.color.b, 0.10)
                                Label {
                                    anchors.centerIn: parent
                                    text: card.modelData.icon
                                    font.family: ZorvaneTheme.iconFontFamily
                                    Accessible.ignored: true
                                    font.pixelSize: 24
                                    color: ZorvaneTheme.readableOn(card.tint, Qt.tint(ZorvaneTheme.card, glyphCircle.color), 3)
                                }
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 6
                                Label {
                                    Layout.fillWidth: true
                                    text: card.modelData.title
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font.pixelSize: 16
                                    font.weight: Font.Bold
                                    color: ZorvaneTheme.onSurface
                                }
                                ProgressBar {
                                    Layout.fillWidth: true
                                    Layout.preferredHeight: 6
                                    from: 0
                                    to: 1
                                    value: card.modelData.fraction
                                    indeterminate: card.modelData.pending
                                    Material.accent: card.tint
                                    background: Rectangle {
                                        implicitHeight: 6
                                        radius: 3
                                        color: ZorvaneTheme.surfaceVariant
                                    }
                                }
                                Label {
                                    objectName: "masteryText"
                                    text: card.modelData.masteryText
                                    textFormat: Text.PlainText
                                    font.pixelSize: 12
                                    font.weight: Font.DemiBold
                                    color: ZorvaneTheme.muted
                                }
                            }
                            Label {
                                text: "arrow_forward_ios"
                                font.family: ZorvaneTheme.iconFontFamily
                                Accessible.ignored: true
                                font.pixelSize: 16
                                color: ZorvaneTheme.muted
                            }
                        }
                        MouseArea {
                            id: cardMouse
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: screenState.openSubject(card.modelData.title)
                        }
                    }
                }
            }
        }
    }

    // The header folds into a pinned bar titled with the exam body.
    Rectangle {
        objectName: "examDashboardBar"
        width: parent.width
        height: page.barHeight
        opacity: Math.min(1, Math.max(0, (flick.contentY - (page.headerHeight - 2 * page.barHeight)) / page.barHeight))
        visible: opacity > 0
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: ZorvaneTheme.brandViolet }
            GradientStop { position: 1; color: ZorvaneTheme.brandBlue }
        }
        Label {
            anchors.centerIn: parent
            width: parent.width - 140
            horizontalAlignment: Text.AlignHCenter
            text: page.examBody
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "white"
            font.pixelSize: 18
            font.weight: Font.Bold
        }
    }

    IconButton {
        objectName: "examDashboardBack"
        x: 10
        y: 10
        glyph: "arrow_back"
        tint: "white"
        onClicked: Navigator.pop()
        Accessible.name: "Back"
    }

    PullToRefresh {
        flickable: flick
        refreshing: screenState.refreshing
        active: page.visible
        onRefreshRequested: screenState.refresh()
    }
}
