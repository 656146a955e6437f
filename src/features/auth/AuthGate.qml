import QtQuick
import QtQuick.Controls
import Zorvane

// The page the window opens on while the secure store is read (with a spinner
// should that be slow); then the shell or the sign-in screen in place of the
// gate's own content.
Page {
    id: gate
    background: Rectangle { color: ZorvaneTheme.pageBackground }

    AuthGateState { id: state }

    // The window's first frame shows this plain page; the shell or the sign-in
    // screen, many times heavier, is built once that frame is up, so the window
    // appears without waiting for them.
    AfterFirstFrame {
        id: firstFrame
        onFramedChanged: gate.build()
    }
    // A gate already replaced (a session ended at start, a test's own page)
    // builds nothing on its way out; what it built stays until it is gone.
    property bool built: false
    function build() {
        if (firstFrame.framed && state.status !== AuthGateState.Pending && Navigator.routes.indexOf("gate") >= 0)
            built = true
    }
    Connections {
        target: state
        function onStatusChanged() { gate.build() }
    }

    // The spinner only for a wait a student would notice (a slow secure store),
    // not as a flash before the shell.
    property bool slow: false
    Timer {
        running: !content.active && !gate.slow
        interval: 300
        onTriggered: gate.slow = true
    }
    BusyIndicator {
        anchors.centerIn: parent
        running: !content.active && gate.slow
        visible: running
        Accessible.name: "Loading"
    }

    Loader {
        id: content
        anchors.fill: parent
        active: gate.built
        source: state.status === AuthGateState.Shell ? "../shell/AppShell.qml"
              : state.status === AuthGateState.SignIn ? "LoginScreen.qml" : ""
    }

    Component.onCompleted: state.start()
}
