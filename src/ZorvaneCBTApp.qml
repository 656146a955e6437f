import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zorvane

ApplicationWindow {
    id: window

    required property bool showOnboarding
    property string startupError: ""
    property string serviceOrigin: ""
    property string communityGroupUrl: ""

    width: 1100
    height: 760
    minimumWidth: 360
    minimumHeight: 560
    visible: true
    title: "Zorvane CBT"
    color: ZorvaneTheme.pageBackground
    font.family: ZorvaneTheme.fontFamily

    Material.theme: ZorvaneTheme.dark ? Material.Dark : Material.Light
    Material.primary: ZorvaneTheme.primary
    Material.accent: ZorvaneTheme.primary
    Material.background: ZorvaneTheme.pageBackground
    Material.foreground: ZorvaneTheme.onSurface

    function routeUrl(route) {
        const file = Navigator.fileOf(route)
        return Qt.resolvedUrl(file === "" ? "core/widgets/PlaceholderPage.qml" : file)
    }

    StackView {
        id: stack
        anchors.fill: parent
        visible: window.startupError === ""
        focus: true
        Keys.onBackPressed: (event) => { event.accepted = Navigator.pop() }
        Keys.onEscapePressed: (event) => { event.accepted = Navigator.pop() }
    }

    Connections {
        target: Navigator
        function onPushed(route, args) { stack.push(window.routeUrl(route), args) }
        function onReplaced(route, args) { stack.replace(window.routeUrl(route), args) }
        function onResetTo(route, args) { stack.replace(null, window.routeUrl(route), args) }
        function onPopped() { stack.pop() }
        function onPoppedToFirst() { stack.pop(null) }
    }

    // A configuration that cannot work is said plainly instead of a blank window.
    Pane {
        anchors.fill: parent
        visible: window.startupError !== ""
        Column {
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 520)
            spacing: 16
            Label {
                width: parent.width
                text: "Zorvane CBT cannot start"
                font.pixelSize: 22
                font.weight: Font.Bold
                horizontalAlignment: Text.AlignHCenter
            }
            Label {
                objectName: "startupErrorText"
                width: parent.width
                text: window.startupError
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: ZorvaneTheme.error
                Accessible.name: text
            }
            BrandButton {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Quit"
                leftPadding: 32
                rightPadding: 32
                onClicked: Qt.quit()
            }
        }
    }

    // The one place notices appear, whichever screen or sheet posted them.
    NoticeHost { objectName: "noticeHost" }
    FocusRing { objectName: "focusRing"; target: window.activeFocusItem }

    Component.onCompleted: {
        if (startupError === "")
            Navigator.pushAndRemoveAll(DevPreview.route !== "" ? DevPreview.route
                                       : showOnboarding ? "onboarding" : "gate")
    }
}
