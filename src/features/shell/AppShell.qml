import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Zorvane

// The signed-in frame: four tabs, all created when the shell opens and kept
// alive, so each loads once and keeps its state while another is shown. The tab
// in front is drawn first; the three behind it are built straight after that
// first frame, so it does not wait for them.
Page {
    id: shell
    objectName: "appShell"
    property int currentIndex: 0
    property bool hiddenTabsCreated: false
    // Once built a tab stays: switching before the first frame builds them all.
    onCurrentIndexChanged: hiddenTabsCreated = true
    background: Rectangle { color: ZorvaneTheme.pageBackground }

    readonly property var tabs: [
        { label: "Home", icon: "dashboard", name: "homeTab" },
        { label: "Practice", icon: "rocket_launch", name: "practiceTab" },
        { label: "Analytics", icon: "insights", name: "analyticsTab" },
        { label: "Settings", icon: "manage_accounts", name: "settingsTab" }
    ]

    ConnectionBannerState { id: connection }

    // Offline: what still works, and what waits to be sent.
    Rectangle {
        id: banner
        objectName: "offlineBanner"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        visible: connection.offline
        height: visible ? bannerRow.implicitHeight + 20 : 0
        color: ZorvaneTheme.warningSurface
        Accessible.role: Accessible.AlertMessage
        Accessible.name: connection.text + (connection.waitingText !== "" ? " " + connection.waitingText : "")
        Row {
            id: bannerRow
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 32
            spacing: 12
            Label {
                id: bannerIcon
                anchors.verticalCenter: parent.verticalCenter
                text: "cloud_off"
                font.family: ZorvaneTheme.iconFontFamily
                Accessible.ignored: true
                font.capitalization: Font.MixedCase
                font.pixelSize: 22
                color: ZorvaneTheme.warningAccent
            }
            Label {
                objectName: "offlineText"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - bannerIcon.width - waitingBadge.width - retryButton.width - 3 * parent.spacing
                text: connection.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: ZorvaneTheme.onWarningSurface
            }
            Rectangle {
                id: waitingBadge
                objectName: "waitingBadge"
                anchors.verticalCenter: parent.verticalCenter
                visible: connection.waitingCount > 0
                width: visible ? waitingLabel.implicitWidth + 20 : 0
                height: 28
                radius: 14
                color: ZorvaneTheme.warningSurfaceHigh
                Label {
                    id: waitingLabel
                    objectName: "waitingText"
                    anchors.centerIn: parent
                    text: connection.waitingText
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: ZorvaneTheme.onWarningSurface
                }
            }
            Button {
                id: retryButton
                objectName: "offlineRetryButton"
                anchors.verticalCenter: parent.verticalCenter
                flat: true
                text: "Try again"
                font.capitalization: Font.MixedCase
                font.weight: Font.DemiBold
                Material.foreground: ZorvaneTheme.warningAccent
                Accessible.name: text
                Keys.onReturnPressed: clicked()
                onClicked: connection.retry()
            }
        }
    }

    StackLayout {
        id: pages
        anchors.top: banner.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: bar.top
        anchors.bottomMargin: -bar.radius
        currentIndex: shell.currentIndex

        DashboardScreen {
            objectName: "homeTab"
        }
        // By file rather than by type: a type named here is read and compiled
        // with the shell, before its first frame, even if it is built later.
        Loader {
            active: shell.hiddenTabsCreated || shell.currentIndex === 1
            source: "../practice/PracticeHubScreen.qml"
            onLoaded: item.objectName = "practiceTab"
        }
        Loader {
            active: shell.hiddenTabsCreated || shell.currentIndex === 2
            source: "../analytics/AnalyticsScreen.qml"
            onLoaded: item.objectName = "analyticsTab"
        }
        Loader {
            active: shell.hiddenTabsCreated || shell.currentIndex === 3
            source: "../settings/SettingsScreen.qml"
            onLoaded: item.objectName = "settingsTab"
        }
    }

    // A shell already on its way out (the session ended at once, or the whole
    // stack was replaced) builds nothing more: its exit transition stays smooth.
    function buildHiddenTabs() {
        const routes = Navigator.routes
        if (routes.indexOf("gate") >= 0 || routes.indexOf("shell") >= 0)
            hiddenTabsCreated = true
    }
    AfterFirstFrame { onFramedChanged: shell.buildHiddenTabs() }

    // White panel with rounded top corners; labels always shown.
    Rectangle {
        id: bar
        objectName: "bottomBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 76 + radius
        anchors.bottomMargin: -radius
        radius: 24
        color: ZorvaneTheme.card

        border.width: ZorvaneTheme.dark ? 0 : 1
        border.color: ZorvaneTheme.cardOutline

        Row {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.topMargin: 8
            height: 64
            Repeater {
                model: shell.tabs
                delegate: AbstractButton {
                    id: tab
                    required property var modelData
                    required property int index
                    readonly property bool selected: shell.currentIndex === index
                    readonly property color selectedInk: ZorvaneTheme.primary
                    objectName: modelData.name + "Button"
                    width: parent.width / shell.tabs.length
                    height: parent.height
                    text: modelData.label
                    focusPolicy: Qt.StrongFocus
                    Accessible.role: Accessible.PageTab
                    Accessible.name: text
                    Accessible.selected: selected
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    onClicked: shell.currentIndex = index
                    HoverHandler { cursorShape: Qt.PointingHandCursor }

                    background: Item {}
                    contentItem: Item {
                        Rectangle {
                            id: indicator
                            anchors.horizontalCenter: parent.horizontalCenter
                            y: 2
                            width: tab.selected ? 64 : 32
                            height: 32
                            radius: 16
                            color: tab.selected ? Qt.rgba(0.416, 0.067, 0.796, ZorvaneTheme.dark ? 0.28 : 0.08)
                                 : tab.hovered ? Qt.rgba(0.5, 0.5, 0.6, 0.08) : "transparent"
                            border.width: tab.visualFocus ? 2 : 0
                            border.color: ZorvaneTheme.brandBlue
                            Behavior on width { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
                            Label {
                                anchors.centerIn: parent
                                text: tab.modelData.icon
                                font.family: ZorvaneTheme.iconFontFamily
                                Accessible.ignored: true
                                font.pixelSize: 24
                                color: tab.selected ? tab.selectedInk : ZorvaneTheme.navInactive
                            }
                        }
                        Label {
                            anchors.horizontalCenter: parent.horizontalCenter
                            anchors.top: indicator.bottom
                            anchors.topMargin: 6
                            text: tab.text
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            font.weight: tab.selected ? Font.Bold : Font.Normal
                            color: tab.selected ? tab.selectedInk : ZorvaneTheme.navInactive
                        }
                    }
                }
            }
        }
    }
}
