import QtQuick
import QtQuick.Controls
import Zorvane

// Spinner while the secure store is read; then the shell or the sign-in screen
// in place of the gate's own content.
Page {
    id: gate
    background: Rectangle { color: ZorvaneTheme.pageBackground }

    AuthGateState { id: state }

    BusyIndicator {
        anchors.centerIn: parent
        running: state.status === AuthGateState.Pending
        visible: running
        Accessible.name: "Loading"
    }

    Loader {
        anchors.fill: parent
        active: state.status !== AuthGateState.Pending
        source: state.status === AuthGateState.Shell ? "../shell/AppShell.qml"
              : state.status === AuthGateState.SignIn ? "LoginScreen.qml" : ""
    }

    Component.onCompleted: state.start()
}
