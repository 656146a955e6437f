import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zorvane

// The past papers of one subject within one exam body.
Page {
    id: page
    objectName: "paperListScreen"
    property string examBody: ""
    property string subject: ""
    background: Rectangle { color: ZorvaneTheme.pageBackground }

    PaperListScreenState {
        id: screenState
        examBody: page.examBody
        subject: page.subject
    }
    Component.onCompleted: screenState.load()
    // Back from a paper's intro, where it may have been downloaded.
    StackView.onActivated: screenState.refreshMarks()

    DownloadAllState {
        id: downloadAll
        onPaperSaved: screenState.refreshMarks()
        onFinished: screenState.refreshMarks()
    }

    readonly property bool hasBar: screenState.status === LoadStatus.Ready || screenState.status === LoadStatus.Empty
    // Service text shown inside styled text must not be read as markup.
    function escaped(text) {
        return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }

    readonly property real cardWidth: Math.min(width - 32, 760)
    readonly property real cardX: Math.max(16, (width - cardWidth) / 2)
    readonly property real barHeight: Math.max(64, 120 - Math.max(0, list.contentY - list.originY))

    // ---- Loading and failure: a plain page with a way back --------------------
    IconButton {
        visible: !page.hasBar
        x: 12; y: 12
        glyph: "arrow_back"
        onClicked: Navigator.pop()
        Accessible.name: "Back"
    }

    LoadStatusView {
        anchors.fill: parent
        // Above the list, which would otherwise take the presses meant for
        // the empty page's button.
        z: 1
        // The empty page sits below the title bar, which stays for it.
        contentOffset: screenState.status === LoadStatus.Empty ? 40 : 0
        status: screenState.status
        namePrefix: "paperList"
        busyName: "Loading papers"
        failureText: screenState.error
        emptyTitle: "No Papers Available"
        emptyText: screenState.emptyText
        emptyActionText: "Go Back"
        emptyActionGlyph: "arrow_back"
        onRetry: screenState.load()
        onEmptyAction: Navigator.pop()
    }

    // ---- Papers, under a title bar that shrinks to a pinned strip -------------
    ListView {
        id: list
        objectName: "paperList"
        visible: page.hasBar
        anchors.fill: parent
        topMargin: 120 + 16
        bottomMargin: 24
        spacing: 12
        clip: true
        model: screenState.status === LoadStatus.Ready ? screenState.papers : []
        ScrollBar.vertical: ScrollBar {}

        header: Item {
            width: list.width
            height: screenState.status === LoadStatus.Ready ? downloadPanel.height + 12 : 0
            visible: height > 0
            Rectangle {
                id: downloadPanel
                objectName: "downloadAllPanel"
                x: page.cardX
                width: page.cardWidth
                height: panelColumn.implicitHeight + 24
                radius: 16
                color: ZorvaneTheme.card
                border.color: ZorvaneTheme.outline
                border.width: 1
                ColumnLayout {
                    id: panelColumn
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
                    spacing: 8
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        Button {
                            id: downloadAllButton
                            objectName: "downloadAllButton"
                            Layout.fillWidth: true
                            enabled: downloadAll.canStart
                            flat: true
                            text: downloadAll.buttonText
                            icon.source: ""
                            contentItem: Row {
                                spacing: 8
                                Label {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: downloadAll.offline && !downloadAll.running ? "cloud_off" : "download_for_offline"
                                    font.family: ZorvaneTheme.iconFontFamily
                                    Accessible.ignored: true
                                    font.pixelSize: 20
                                    color: downloadAllButton.enabled ? ZorvaneTheme.textButton : ZorvaneTheme.muted
                                }
                                Label {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: downloadAllButton.text
                                    font.pixelSize: 15
                                    font.weight: Font.DemiBold
                                    color: downloadAllButton.enabled ? ZorvaneTheme.textButton : ZorvaneTheme.muted
                                }
                            }
                            onClicked: downloadAll.start(screenState.paperIds)
                            Accessible.name: text
                        }
                        Button {
                            objectName: "downloadAllCancel"
                            visible: downloadAll.running
                            flat: true
                            text: "Cancel"
                            onClicked: downloadAll.cancel()
                            Accessible.name: text
                        }
                    }
                    ProgressBar {
                        objectName: "downloadAllProgress"
                        visible: downloadAll.running
                        Layout.fillWidth: true
                        from: 0; to: 1
                        value: downloadAll.fraction
                        Material.accent: ZorvaneTheme.textButton
                        Accessible.name: downloadAll.progressText
                    }
                    Label {
                        objectName: "downloadAllProgressText"
                        visible: downloadAll.running
                        Layout.fillWidth: true
                        text: downloadAll.progressText
                        color: ZorvaneTheme.muted
                        font.pixelSize: 13
                        Accessible.name: text
                    }
                    Label {
                        objectName: "downloadAllResult"
                        visible: !downloadAll.running && text !== ""
                        Layout.fillWidth: true
                        text: downloadAll.resultText
                        wrapMode: Text.Wrap
                        color: downloadAll.failed > 0 ? ZorvaneTheme.error : ZorvaneTheme.muted
                        font.pixelSize: 13
                        Accessible.name: text
                    }
                }
            }
        }

        delegate: Item {
            width: list.width
            height: card.height
            Rectangle {
                id: card
                objectName: "paperCard_" + modelData.id
                readonly property color yearColor: modelData.yearColor
                x: page.cardX
                width: page.cardWidth
                height: 92
                radius: 16
                color: ZorvaneTheme.card
                border.color: yearColor
                border.width: 1.2

                Rectangle {
                    width: 6; radius: 3
                    anchors { left: parent.left; top: parent.top; bottom: parent.bottom; margins: 14 }
                    color: card.yearColor
                }
                Column {
                    anchors { left: parent.left; leftMargin: 34; right: chevron.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                    spacing: 10
                    Label {
                        width: parent.width
                        textFormat: Text.StyledText
                        elide: Text.ElideRight
                        font.pixelSize: 16
                        font.weight: Font.Bold
                        color: ZorvaneTheme.onSurface
                        text: page.escaped(page.examBody) + " <font color=\"" + ZorvaneTheme.accentBlue + "\">" + modelData.year + "</font> - "
                              + page.escaped(modelData.paperType)
                        Accessible.name: page.examBody + " " + modelData.year + " - " + modelData.paperType
                    }
                    Row {
                        spacing: 8
                        Rectangle {
                            objectName: "downloadedMark_" + modelData.id
                            visible: screenState.downloadedIds.indexOf(modelData.id) >= 0
                            height: 26
                            width: markRow.implicitWidth + 16
                            radius: 8
                            color: Qt.rgba(ZorvaneTheme.brandViolet.r, ZorvaneTheme.brandViolet.g, ZorvaneTheme.brandViolet.b, ZorvaneTheme.dark ? 0.30 : 0.12)
                            Accessible.name: "Downloaded"
                            Row {
                                id: markRow
                                anchors.centerIn: parent
                                spacing: 4
                                Label {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: "offline_pin"
                                    font.family: ZorvaneTheme.iconFontFamily
                                    Accessible.ignored: true
                                    font.pixelSize: 15
                                    color: ZorvaneTheme.dark ? "white" : ZorvaneTheme.brandViolet
                                }
                                Label {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: "Downloaded"
                                    font.pixelSize: 12
                                    font.weight: Font.DemiBold
                                    color: ZorvaneTheme.dark ? "white" : ZorvaneTheme.brandViolet
                                }
                            }
                        }
                        Repeater {
                            model: modelData.tags
                            Rectangle {
                                height: 26
                                width: tagRow.implicitWidth + 16
                                radius: 8
                                color: ZorvaneTheme.surfaceVariant
                                Row {
                                    id: tagRow
                                    anchors.centerIn: parent
                                    spacing: 4
                                    Label {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: modelData[0]
                                        font.family: ZorvaneTheme.iconFontFamily
                                        Accessible.ignored: true
                                        font.pixelSize: 15
                                        color: ZorvaneTheme.muted
                                    }
                                    Label {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: modelData[1]
                                        font.pixelSize: 12
                                        color: ZorvaneTheme.muted
                                    }
                                }
                            }
                        }
                    }
                }
                Label {
                    id: chevron
                    anchors { right: parent.right; rightMargin: 14; verticalCenter: parent.verticalCenter }
                    text: "chevron_right"
                    font.family: ZorvaneTheme.iconFontFamily
                    Accessible.ignored: true
                    font.pixelSize: 26
                    color: ZorvaneTheme.muted
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: screenState.openPaper(modelData.id)
                }
                Accessible.role: Accessible.Button
                Accessible.name: page.examBody + " " + modelData.year + " - " + modelData.paperType
                Accessible.onPressAction: screenState.openPaper(modelData.id)
                // Tab reaches it and Space or Enter presses it, as a button.
                activeFocusOnTab: true
                Keys.onSpacePressed: screenState.openPaper(modelData.id)
                Keys.onReturnPressed: screenState.openPaper(modelData.id)
                Keys.onEnterPressed: screenState.openPaper(modelData.id)
            }
        }
    }

    Rectangle {
        id: bar
        objectName: "paperListBar"
        visible: page.hasBar
        width: parent.width
        height: page.barHeight
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: ZorvaneTheme.brandViolet }
            GradientStop { position: 1; color: ZorvaneTheme.brandBlue }
        }
        IconButton {
            x: 10; y: 10
            glyph: "arrow_back"
            tint: "white"
            onClicked: Navigator.pop()
            Accessible.name: "Back"
        }
        Label {
            readonly property real t: (page.barHeight - 64) / 56
            anchors.left: parent.left
            anchors.leftMargin: 64 + (page.cardX - 64) * t
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 18 + 2 * t
            text: page.subject
            color: "white"
            elide: Text.ElideRight
            font.pixelSize: 20 + 6 * t
            font.weight: Font.Bold
            Accessible.name: text
        }
    }

}
