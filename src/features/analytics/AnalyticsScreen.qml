import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zorvane

// The Analytics tab: overall mastery, the score trend, the topic to work on
// and the latest attempts, all from the history kept on this device.
Page {
    id: page
    objectName: "analyticsScreen"
    background: Rectangle { color: ZorvaneTheme.pageBackground }

    AnalyticsScreenState { id: screenState }
    readonly property alias analyticsState: screenState
    Component.onCompleted: screenState.start()
    // The shell keeps the tab while exams are sat over it.
    onVisibleChanged: if (visible) screenState.reloadFromDevice()

    readonly property real columnWidth: Math.min(width - 40, 760)
    readonly property color headingInk: ZorvaneTheme.sectionHeading

    component SectionHeading: Label {
        topPadding: 8
        font.pixelSize: 12
        font.weight: Font.Bold
        font.letterSpacing: 1.4
        font.capitalization: Font.AllUppercase
        color: page.headingInk
    }

    LoadStatusView {
        anchors.fill: parent
        // The empty page sits below the mastery header, which stays for it.
        contentOffset: header.height / 2
        status: screenState.status
        namePrefix: "analytics"
        busyName: "Loading analytics"
        emptyGlyph: "insights"
        emptyText: "No data yet!"
    }

    Flickable {
        id: flick
        objectName: "analyticsFlick"
        anchors.fill: parent
        visible: screenState.status !== LoadStatus.Loading
        contentHeight: content.height + 64
        boundsBehavior: Flickable.DragAndOvershootBounds
        flickableDirection: Flickable.VerticalFlick
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: content
            width: flick.width
            spacing: 0

            // ---- Header: overall mastery ------------------------------------
            Item {
                id: header
                width: parent.width
                height: 240
                Item {
                    // Zooms when the page is pulled past its top.
                    anchors.fill: parent
                    clip: false
                    scale: 1 + Math.max(0, -flick.contentY) / header.height
                    transformOrigin: Item.Bottom
                    Rectangle {
                        anchors.fill: parent
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: ZorvaneTheme.brandViolet }
                            GradientStop { position: 1; color: ZorvaneTheme.brandBlue }
                        }
                    }
                    LogoWatermark {
                        // The app's faint mark in the corner.
                        objectName: "analyticsWatermark"
                        x: -10
                        y: -5
                        size: 250
                        opacity: 0.09
                    }
                }
                Column {
                    anchors.centerIn: parent
                    anchors.verticalCenterOffset: 8
                    spacing: 12
                    Label {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Overall Mastery"
                        color: ZorvaneTheme.onGradientMuted
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                    }
                    Item {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 110
                        height: 110
                        RingGauge {
                            anchors.fill: parent
                            fraction: screenState.ringFraction
                            strokeWidth: 10
                            color: "white"
                            trackColor: Qt.rgba(1, 1, 1, 0.2)
                        }
                        Label {
                            objectName: "masteryPercent"
                            anchors.centerIn: parent
                            text: screenState.averageText
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: 28
                            font.weight: Font.Bold
                            Accessible.name: "Overall Mastery " + text
                        }
                    }
                }
            }

            // Room for the empty page, drawn over it, to sit below the header.
            Item {
                visible: !screenState.hasEntries
                width: parent.width
                height: Math.max(160, page.height - header.height)
            }

            Column {
                visible: screenState.hasEntries
                x: (parent.width - width) / 2
                width: page.columnWidth
                topPadding: 20
                spacing: 14

                SectionHeading { text: "Performance Trend" }
                Rectangle {
                    width: parent.width
                    height: trendColumn.height + 32
                    radius: 18
                    color: ZorvaneTheme.card
                    border.width: ZorvaneTheme.dark ? 0 : 1
                    border.color: ZorvaneTheme.outline
                    Column {
                        id: trendColumn
                        x: 16
                        y: 16
                        width: parent.width - 32
                        spacing: 14
                        Label {
                            text: "Score History"
                            font.pixelSize: 15
                            font.weight: Font.Bold
                            color: ZorvaneTheme.onSurface
                        }
                        SparklinePainter {
                            objectName: "sparkline"
                            width: parent.width
                            height: 80
                            series: screenState.series
                            color: ZorvaneTheme.brandViolet
                        }
                    }
                }

                SectionHeading { text: "Focus Area" }
                Rectangle {
                    objectName: "weaknessCard"
                    width: parent.width
                    height: 76
                    radius: 16
                    color: Qt.rgba(1, 0.596, 0, 0.10)
                    border.color: Qt.rgba(1, 0.596, 0, 0.20)
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 16
                        anchors.rightMargin: 16
                        spacing: 14
                        Label {
                            text: "bolt"
                            font.family: ZorvaneTheme.iconFontFamily
                            Accessible.ignored: true
                            font.pixelSize: 30
                            color: ZorvaneTheme.warning
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                text: "TOPIC TO CRUSH"
                                color: ZorvaneTheme.warning
                                font.pixelSize: 10
                                font.weight: Font.Bold
                                font.letterSpacing: 1
                            }
                            Label {
                                objectName: "weakestTopic"
                                Layout.fillWidth: true
                                text: screenState.weakestTopic
                                textFormat: Text.PlainText
                                color: ZorvaneTheme.onSurface
                                font.pixelSize: 16
                                font.weight: Font.Bold
                                elide: Text.ElideRight
                                Accessible.name: "Topic to crush: " + text
                            }
                        }
                    }
                }

                SectionHeading { text: "Time per Question"; visible: screenState.subjectPace.length > 0 }
                Rectangle {
                    objectName: "paceCard"
                    visible: screenState.subjectPace.length > 0
                    width: parent.width
                    height: paceColumn.height + 32
                    radius: 16
                    color: ZorvaneTheme.card
                    border.color: ZorvaneTheme.outline
                    Column {
                        id: paceColumn
                        x: 16
                        y: 16
                        width: parent.width - 32
                        spacing: 12
                        Label {
                            width: parent.width
                            text: "Your average against the pace that just finishes each paper (the line)."
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.pixelSize: 13
                            color: ZorvaneTheme.muted
                        }
                        Repeater {
                            model: screenState.subjectPace
                            Column {
                                required property var modelData
                                required property int index
                                objectName: "paceRow" + index
                                width: paceColumn.width
                                spacing: 4
                                Accessible.role: Accessible.StaticText
                                Accessible.name: modelData.subject + ": " + modelData.secondsText
                                                 + " per question, pace " + modelData.paceText
                                Item {
                                    width: parent.width
                                    height: paceSubject.height
                                    Label {
                                        id: paceSubject
                                        width: parent.width - paceFigures.width - 8
                                        text: modelData.subject
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        font.weight: Font.DemiBold
                                        color: ZorvaneTheme.onSurface
                                    }
                                    Label {
                                        id: paceFigures
                                        objectName: "paceFigures"
                                        anchors.right: parent.right
                                        text: modelData.secondsText + " / " + modelData.paceText
                                        textFormat: Text.PlainText
                                        font.weight: Font.Bold
                                        color: modelData.over ? ZorvaneTheme.dangerInk : ZorvaneTheme.onSurface
                                    }
                                }
                                Item {
                                    width: parent.width
                                    height: 12
                                    Rectangle {
                                        anchors.fill: parent
                                        radius: 6
                                        color: ZorvaneTheme.surfaceVariant
                                    }
                                    Rectangle {
                                        width: Math.max(radius * 2, parent.width * modelData.fraction)
                                        height: parent.height
                                        radius: 6
                                        color: modelData.over ? ZorvaneTheme.warningAccent : ZorvaneTheme.brandViolet
                                    }
                                    Rectangle {
                                        objectName: "paceMark"
                                        x: Math.min(parent.width - width, parent.width * modelData.paceFraction)
                                        y: -3
                                        width: 3
                                        height: parent.height + 6
                                        radius: 1.5
                                        color: ZorvaneTheme.onSurface
                                    }
                                }
                            }
                        }
                    }
                }

                SectionHeading { text: "Recent Battles" }
                Column {
                    objectName: "recentList"
                    width: parent.width
                    spacing: 10
                    Repeater {
                        model: screenState.recent
                        Rectangle {
                            objectName: "attemptTile"
                            required property var modelData
                            width: parent.width
                            height: 68
                            radius: 14
                            color: ZorvaneTheme.card
                            border.color: ZorvaneTheme.outline
                            Accessible.role: Accessible.ListItem
                            Accessible.name: modelData.title + ", " + modelData.subtitle + ", " + modelData.badge
                            RowLayout {
                                anchors.fill: parent
                                anchors.leftMargin: 12
                                anchors.rightMargin: 12
                                spacing: 14
                                Rectangle {
                                    width: 44; height: 44; radius: 22
                                    color: Qt.rgba(modelData.badgeColor.r, modelData.badgeColor.g, modelData.badgeColor.b, 0.10)
                                    Label {
                                        objectName: "attemptBadge"
                                        anchors.centerIn: parent
                                        text: modelData.badge
                                        textFormat: Text.PlainText
                                        color: modelData.badgeColor
                                        font.pixelSize: 15
                                        font.weight: Font.Bold
                                    }
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 2
                                    Label {
                                        Layout.fillWidth: true
                                        text: modelData.title
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        font.pixelSize: 15
                                        font.weight: Font.DemiBold
                                        color: ZorvaneTheme.onSurface
                                    }
                                    Label {
                                        Layout.fillWidth: true
                                        text: modelData.subtitle
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        font.pixelSize: 13
                                        color: ZorvaneTheme.muted
                                    }
                                }
                                Label {
                                    text: "chevron_right"
                                    font.family: ZorvaneTheme.iconFontFamily
                                    Accessible.ignored: true
                                    font.pixelSize: 20
                                    color: ZorvaneTheme.muted
                                }
                            }
                        }
                    }
                }

                Button {
                    objectName: "clearHistoryButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    flat: true
                    text: "Clear history"
                    Material.foreground: ZorvaneTheme.textButton
                    Accessible.name: text
                    onClicked: screenState.clearHistory()
                    contentItem: Row {
                        spacing: 8
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "delete_outline"
                            font.family: ZorvaneTheme.iconFontFamily
                            Accessible.ignored: true
                            font.pixelSize: 20
                            color: ZorvaneTheme.textButton
                        }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Clear history"
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                            color: ZorvaneTheme.textButton
                        }
                    }
                }
            }
        }
    }

    // The header folds into a pinned violet bar once it has scrolled away.
    Rectangle {
        objectName: "analyticsPinnedBar"
        width: parent.width
        height: 56
        visible: !screenState.loading && flick.contentY > header.height - height
        color: ZorvaneTheme.brandViolet
        Label {
            anchors.centerIn: parent
            text: "Overall Mastery " + screenState.averageText
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 17
            font.weight: Font.Bold
        }
    }

    PullToRefresh {
        flickable: flick
        active: page.visible && !screenState.loading
        onRefreshRequested: screenState.refresh()
    }
}
