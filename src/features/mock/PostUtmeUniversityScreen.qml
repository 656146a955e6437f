import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zorvane

// Universities and their Post-UTME patterns, searchable by name or key.
Page {
    id: page
    objectName: "postUtmeUniversityScreen"
    background: Rectangle { color: ZorvaneTheme.pageBackground }

    readonly property alias universityState: screenState
    PostUtmeUniversityScreenState { id: screenState }
    Component.onCompleted: screenState.load()

    readonly property string disclaimer: "Disclaimer: Exam patterns may change. Always verify with your school's official portal."
    readonly property real tileWidth: Math.min(width - 32, 760)
    readonly property real barHeight: Math.max(64, 150 - Math.max(0, list.contentY - list.originY))

    LoadStatusView {
        anchors.fill: parent
        status: screenState.status
        namePrefix: "university"
        busyName: "Loading universities"
        failureGlyph: "cloud_off"
        failureTitle: "Couldn't reach the server"
        onRetry: screenState.load()
    }

    ListView {
        id: list
        objectName: "universityList"
        visible: screenState.status === LoadStatus.Ready
        anchors.fill: parent
        topMargin: 150 + 16
        bottomMargin: 24
        spacing: 12
        clip: true
        model: screenState.universities
        ScrollBar.vertical: ScrollBar {}

        header: Item {
            width: list.width
            height: search.height + 12
            TextField {
                id: search
                objectName: "universitySearch"
                x: (list.width - page.tileWidth) / 2
                width: page.tileWidth
                placeholderText: "Search school (e.g. UNILAG, UI...)"
                leftPadding: 44
                text: screenState.query
                onTextChanged: {
                    const typing = activeFocus
                    screenState.query = text
                    // The filtered list makes its first tile current, and the
                    // current tile takes the focus: typing goes on here.
                    if (typing)
                        forceActiveFocus()
                }
                Accessible.name: placeholderText
                Label {
                    anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
                    text: "search"
                    font.family: ZorvaneTheme.iconFontFamily
                    Accessible.ignored: true
                    font.pixelSize: 22
                    color: ZorvaneTheme.muted
                }
            }
        }

        footer: Column {
            width: list.width
            topPadding: 12
            spacing: 12
            Label {
                objectName: "noUniversities"
                visible: list.count === 0
                width: list.width
                horizontalAlignment: Text.AlignHCenter
                topPadding: 24
                bottomPadding: 24
                text: "No universities found."
                color: ZorvaneTheme.muted
                Accessible.name: text
            }
            Rectangle {
                objectName: "caveatBanner"
                x: (list.width - page.tileWidth) / 2
                width: page.tileWidth
                height: caveatRow.implicitHeight + 24
                radius: 12
                color: ZorvaneTheme.warningSurface
                border.color: ZorvaneTheme.warningOutline
                RowLayout {
                    id: caveatRow
                    anchors { fill: parent; margins: 12 }
                    spacing: 10
                    Label {
                        text: "info"
                        font.family: ZorvaneTheme.iconFontFamily
                        Accessible.ignored: true
                        font.pixelSize: 22
                        color: ZorvaneTheme.warning
                    }
                    Label {
                        Layout.fillWidth: true
                        text: page.disclaimer
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 13
                        color: ZorvaneTheme.onSurface
                        Accessible.name: text
                    }
                }
            }
        }

        delegate: Item {
            width: list.width
            height: tile.height
            Rectangle {
                id: tile
                objectName: "universityTile_" + modelData.key
                x: (list.width - page.tileWidth) / 2
                width: page.tileWidth
                height: tileColumn.implicitHeight + 28
                radius: 16
                color: ZorvaneTheme.card
                border.color: ZorvaneTheme.outline
                Column {
                    id: tileColumn
                    anchors { left: parent.left; right: arrow.left; margins: 14; verticalCenter: parent.verticalCenter }
                    spacing: 6
                    Label {
                        width: parent.width
                        text: modelData.fullName
                        textFormat: Text.PlainText
                        font.pixelSize: 16
                        font.weight: Font.Bold
                        wrapMode: Text.Wrap
                        color: ZorvaneTheme.onSurface
                    }
                    Repeater {
                        model: [["menu_book", modelData.subjectsLine], ["timer", modelData.durationLine]]
                        Row {
                            spacing: 6
                            width: tileColumn.width
                            Label {
                                text: modelData[0]
                                font.family: ZorvaneTheme.iconFontFamily
                                Accessible.ignored: true
                                font.pixelSize: 16
                                color: ZorvaneTheme.muted
                            }
                            Label {
                                width: parent.width - 24
                                text: modelData[1]
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.pixelSize: 13
                                color: ZorvaneTheme.muted
                            }
                        }
                    }
                }
                Label {
                    id: arrow
                    anchors { right: parent.right; rightMargin: 14; verticalCenter: parent.verticalCenter }
                    text: "arrow_forward_ios"
                    font.family: ZorvaneTheme.iconFontFamily
                    Accessible.ignored: true
                    font.pixelSize: 18
                    color: ZorvaneTheme.muted
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: screenState.open(modelData.key)
                }
                Accessible.role: Accessible.Button
                Accessible.name: modelData.fullName
                Accessible.onPressAction: screenState.open(modelData.key)
                // Tab reaches it and Space or Enter presses it, as a button.
                activeFocusOnTab: true
                Keys.onSpacePressed: screenState.open(modelData.key)
                Keys.onReturnPressed: screenState.open(modelData.key)
                Keys.onEnterPressed: screenState.open(modelData.key)
            }
        }
    }

    // The header band, shrinking into a pinned bar as the list scrolls.
    GradientBand {
        visible: screenState.status === LoadStatus.Ready
        width: page.width
        height: page.barHeight
        bottomRadius: 24
        // The app's mark as a faint, tilted watermark.
        LogoWatermark {
            size: 120
            opacity: 0.10
            rotation: -15
            anchors { right: parent.right; rightMargin: 0; verticalCenter: parent.verticalCenter }
        }
        IconButton {
            objectName: "universityBack"
            x: 8; y: 8
            glyph: "arrow_back"
            tint: "white"
            onClicked: Navigator.pop()
            Accessible.name: "Back"
        }
        Column {
            anchors.centerIn: parent
            width: parent.width - 120
            spacing: 4
            Label {
                width: parent.width
                text: "Select your dream School"
                color: "white"
                font.pixelSize: 20
                font.weight: Font.Bold
                horizontalAlignment: Text.AlignHCenter
                Accessible.name: text
            }
            Label {
                width: parent.width
                text: page.disclaimer
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 10
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }
    IconButton {
        objectName: "universityLoadingBack"
        visible: screenState.status !== LoadStatus.Ready
        x: 8; y: 8
        glyph: "arrow_back"
        onClicked: Navigator.pop()
        Accessible.name: "Back"
    }
}
