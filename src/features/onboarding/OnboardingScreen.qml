import QtQuick
import QtQuick.Controls
import Zorvane

Page {
    id: page
    objectName: "onboardingScreen"
    background: Rectangle { color: ZorvaneTheme.pageBackground }

    OnboardingState { id: state }

    Column {
        anchors.centerIn: parent
        width: Math.min(page.width - 48, 480)
        spacing: 20
        Label {
            width: parent.width
            text: "Welcome to Zorvane CBT"
            font.pixelSize: 26
            font.weight: Font.Bold
            color: ZorvaneTheme.onSurface
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Button {
            width: parent.width
            height: ZorvaneTheme.buttonHeight
            text: "Get Started"
            highlighted: true
            Accessible.name: text
            onClicked: state.finish()
        }
    }
}
