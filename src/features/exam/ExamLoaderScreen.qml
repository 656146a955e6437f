import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zorvane

// Only a spinner while the paper and its images arrive.
Page {
    id: page
    objectName: "examLoaderScreen"
    property var paperId: 0
    background: Rectangle { color: ZorvaneTheme.pageBackground }

    ExamLoaderScreenState { id: screenState; paperId: page.paperId }
    Component.onCompleted: screenState.start()
    StackView.onRemoved: screenState.detach()

    BusyIndicator {
        anchors.centerIn: parent
        running: true
        Material.accent: ZorvaneTheme.brandViolet
        Accessible.name: "Loading exam paper"
    }
}
