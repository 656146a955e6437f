import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zorvane

// The Home tab: greeting, streak, performance figures and the practice arena.
Page {
    id: page
    objectName: "dashboardScreen"
    background: Rectangle { color: ZorvaneTheme.pageBackground }

    DashboardScreenState { id: screenState }
    readonly property alias dashState: screenState
    Component.onCompleted: screenState.start()
    // Each time Home is shown again: a mock run may have been left or ended since.
    onVisibleChanged: if (visible) screenState.checkMockRun()

    readonly property real columnWidth: Math.min(width - 40, 800)
    readonly property real headerHeight: 180
    readonly property real barHeight: 60

    component SectionTitle: Label {
        topPadding: 8
        font.pixelSize: 18
        font.weight: Font.Bold
        color: ZorvaneTheme.onSurface
    }

    LoadStatusView {
        anchors.fill: parent
        status: screenState.status
        namePrefix: "dashboard"
        busyName: "Loading dashboard"
        failureGlyph: "cloud_off"
        failureTitle: ""
        failureText: screenState.failureText
        retryText: "Retry"
        onRetry: screenState.refresh()
    }

    Flickable {
        id: flick
        objectName: "dashboardFlick"
        anchors.fill: parent
        visible: screenState.status === LoadStatus.Ready
        contentHeight: content.height + 64
        boundsBehavior: Flickable.DragAndOvershootBounds
        flickableDirection: Flickable.VerticalFlick
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: content
            width: flick.width
            spacing: 0

            // ---- Header ------------------------------------------------------
            Item {
                id: header
                width: parent.width
                height: page.headerHeight
                Item {
                    anchors.fill: parent
                    scale: 1 + Math.max(0, -flick.contentY) / header.height
                    transformOrigin: Item.Bottom
                    GradientBand { anchors.fill: parent; bottomRadius: 28 }
                    LogoWatermark {
                        // The app's faint mark.
                        objectName: "homeWatermark"
                        anchors.right: parent.right
                        anchors.rightMargin: 28
                        anchors.verticalCenter: parent.verticalCenter
                        size: 136
                        rotation: -14
                        opacity: 0.19
                    }
                }
                Column {
                    x: (parent.width - page.columnWidth) / 2
                    width: page.columnWidth
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 36
                    spacing: 6
                    Label {
                        objectName: "greeting"
                        width: parent.width
                        text: screenState.greeting
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 28
                        font.weight: Font.ExtraBold
                        elide: Text.ElideRight
                        Accessible.name: text
                    }
                    Label {
                        width: parent.width
                        text: "Ready to crush your exams today?"
                        color: ZorvaneTheme.onGradientMuted
                        font.pixelSize: 15
                        elide: Text.ElideRight
                    }
                }
            }

            Column {
                x: (parent.width - width) / 2
                width: page.columnWidth
                topPadding: 20
                spacing: 16

                // ---- A mock run left unfinished --------------------------------
                Rectangle {
                    objectName: "mockRunCard"
                    visible: screenState.mockRunTitle !== ""
                    width: parent.width
                    height: visible ? mockRunRow.implicitHeight + 28 : 0
                    radius: 18
                    color: ZorvaneTheme.infoSurface
                    RowLayout {
                        id: mockRunRow
                        anchors { fill: parent; leftMargin: 16; rightMargin: 8; topMargin: 14; bottomMargin: 14 }
                        spacing: 12
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                Layout.fillWidth: true
                                text: "Resume your mock"
                                font.pixelSize: 16
                                font.weight: Font.Bold
                                color: ZorvaneTheme.onInfoSurface
                            }
                            Label {
                                objectName: "mockRunTitle"
                                Layout.fillWidth: true
                                text: screenState.mockRunTitle
                                textFormat: Text.PlainText
                                font.pixelSize: 13
                                color: ZorvaneTheme.onInfoSurface
                                elide: Text.ElideRight
                            }
                        }
                        Button {
                            objectName: "resumeMockRunButton"
                            text: "RESUME"
                            flat: true
                            font.weight: Font.Bold
                            Material.foreground: ZorvaneTheme.onInfoSurface
                            onClicked: screenState.resumeMockRun()
                            Accessible.name: "Resume your mock " + screenState.mockRunTitle
                        }
                    }
                }

                // ---- Streak --------------------------------------------------
                Rectangle {
                    objectName: "streakCard"
                    width: parent.width
                    height: 76
                    radius: 18
                    color: ZorvaneTheme.card
                    border.width: ZorvaneTheme.dark ? 0 : 1
                    border.color: ZorvaneTheme.outline
                    Accessible.role: Accessible.StaticText
                    Accessible.name: screenState.streakText
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 16
                        anchors.rightMargin: 16
                        spacing: 14
                        Rectangle {
                            id: flame
                            readonly property color hue: ZorvaneTheme.accentOrange
                            width: 46; height: 46; radius: 23
                            color: Qt.rgba(hue.r, hue.g, hue.b, 0.12)
                            Label {
                                anchors.centerIn: parent
                                text: "local_fire_department"
                                font.family: ZorvaneTheme.iconFontFamily
                                Accessible.ignored: true
                                font.pixelSize: 28
                                color: ZorvaneTheme.readableOn(flame.hue, Qt.tint(ZorvaneTheme.card, flame.color), 3)
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                objectName: "streakText"
                                Layout.fillWidth: true
                                text: screenState.streakText
                                textFormat: Text.PlainText
                                font.pixelSize: 17
                                font.weight: Font.Bold
                                color: ZorvaneTheme.onSurface
                            }
                            Label {
                                Layout.fillWidth: true
                                text: "Keep it up, don’t break the chain."
                                font.pixelSize: 13
                                color: ZorvaneTheme.muted
                                elide: Text.ElideRight
                            }
                        }
                    }
                }

                // ---- Performance ---------------------------------------------
                SectionTitle { text: "Your Performance" }
                Flickable {
                    width: parent.width
                    height: stats.height
                    contentWidth: stats.width
                    flickableDirection: Flickable.HorizontalFlick
                    boundsBehavior: Flickable.StopAtBounds
                    clip: true
                    Row {
                        id: stats
                        StatBox {
                            objectName: "avgStat"
                            label: "Avg Score"
                            value: screenState.averageText
                            color: ZorvaneTheme.accentOrange
                        }
                        StatBox {
                            objectName: "rankStat"
                            label: "Rank"
                            value: screenState.rankText
                            color: ZorvaneTheme.accentBlue
                        }
                        StatBox {
                            objectName: "pointsStat"
                            label: "Points"
                            value: screenState.pointsText
                            color: ZorvaneTheme.accentPurple
                        }
                    }
                }

                // ---- Practice arena ------------------------------------------
                SectionTitle { text: "Practice Arena" }
                Grid {
                    id: arena
                    objectName: "practiceArena"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width, 800)
                    columns: 4
                    spacing: 12
                    Repeater {
                        model: screenState.examCards
                        ExamCard {
                            required property var modelData
                            required property int index
                            objectName: "examCard" + index
                            width: (arena.width - 3 * arena.spacing) / 4
                            title: modelData.title
                            subtitle: modelData.subtitle
                            icon: modelData.icon
                            color: modelData.color
                            onTapped: screenState.openExamCard(index)
                        }
                    }
                }
            }
        }
    }

    // The header folds into a pinned bar once it has scrolled away.
    Rectangle {
        objectName: "dashboardBar"
        width: parent.width
        height: page.barHeight
        visible: flick.visible && flick.contentY > page.headerHeight - page.barHeight
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: ZorvaneTheme.brandViolet }
            GradientStop { position: 1; color: ZorvaneTheme.brandBlue }
        }
        Label {
            anchors.centerIn: parent
            text: screenState.greeting
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 18
            font.weight: Font.Bold
        }
    }

    PullToRefresh {
        flickable: flick
        active: page.visible && screenState.status === LoadStatus.Ready
        onRefreshRequested: screenState.refresh()
    }
}
