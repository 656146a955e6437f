import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zorvane

// What a screen shows while its data is not on it: the spinner while it
// loads, the failure with a way to try again, and the empty text with its
// action. Every screen that loads something uses this one view, so the three
// look and behave the same everywhere. It shows nothing once the data is Ready.
//
// Object names, for tests and accessibility tools, start with namePrefix:
// <prefix>Loading, <prefix>Error, <prefix>ErrorText, <prefix>Retry,
// <prefix>Empty, <prefix>EmptyText and <prefix>EmptyAction.
Item {
    id: view
    property int status: LoadStatus.Loading
    property string namePrefix: "load"
    property string busyName: "Loading"

    property string failureGlyph: "wifi_off"
    property string failureTitle: "Connection Error"
    property string failureText: ""
    property string retryText: "Try Again"

    // Leave empty for a page of text alone.
    property string emptyGlyph: "menu_book"
    property string emptyTitle: ""
    property string emptyText: ""
    // Leave empty for no button on the empty page.
    property string emptyActionText: ""
    property string emptyActionGlyph: ""

    // Moves the failure and empty pages down, below a bar the screen keeps.
    property real contentOffset: 0

    signal retry()
    signal emptyAction()

    visible: status !== LoadStatus.Ready

    BusyIndicator {
        objectName: view.namePrefix + "Loading"
        anchors.centerIn: parent
        running: view.status === LoadStatus.Loading
        visible: running
        Material.accent: ZorvaneTheme.brandViolet
        Accessible.name: view.busyName
    }

    component Page: Column {
        property string glyph
        property string title
        property string text
        property color glyphColor
        property color circleColor
        property string textName
        property string actionName
        property string actionText
        property string actionGlyph
        signal action()

        anchors.centerIn: parent
        anchors.verticalCenterOffset: view.contentOffset
        width: Math.min(view.width - 48, 420)
        spacing: 12
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: parent.glyph !== ""
            width: 88; height: 88; radius: 44
            color: parent.circleColor
            Label {
                anchors.centerIn: parent
                text: parent.parent.glyph
                font.family: ZorvaneTheme.iconFontFamily
                Accessible.ignored: true
                font.pixelSize: 44
                color: parent.parent.glyphColor
            }
        }
        Label {
            width: parent.width
            visible: text !== ""
            text: parent.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 20
            font.weight: Font.Bold
            horizontalAlignment: Text.AlignHCenter
            color: ZorvaneTheme.onSurface
            Accessible.name: text
        }
        Label {
            objectName: parent.textName
            width: parent.width
            visible: text !== ""
            text: parent.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 15
            color: ZorvaneTheme.muted
            Accessible.name: text
        }
        Item { width: 1; height: 4 }
        Button {
            id: actionButton
            objectName: parent.actionName
            visible: parent.actionText !== ""
            anchors.horizontalCenter: parent.horizontalCenter
            text: parent.actionText
            leftPadding: 28; rightPadding: 28
            implicitHeight: 46
            background: Rectangle { radius: height / 2; color: ZorvaneTheme.brandViolet }
            contentItem: Row {
                spacing: 6
                Label {
                    visible: text !== ""
                    text: actionButton.parent.actionGlyph
                    font.family: ZorvaneTheme.iconFontFamily
                    Accessible.ignored: true
                    font.pixelSize: 18
                    color: "white"
                    anchors.verticalCenter: parent.verticalCenter
                }
                Label {
                    text: actionButton.text
                    color: "white"
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            onClicked: parent.action()
            Accessible.name: text
        }
    }

    Page {
        objectName: view.namePrefix + "Error"
        visible: view.status === LoadStatus.Failed
        glyph: view.failureGlyph
        title: view.failureTitle
        text: view.failureText
        glyphColor: ZorvaneTheme.danger
        circleColor: ZorvaneTheme.dangerSurface
        textName: view.namePrefix + "ErrorText"
        actionName: view.namePrefix + "Retry"
        actionText: view.retryText
        onAction: view.retry()
    }

    Page {
        objectName: view.namePrefix + "Empty"
        visible: view.status === LoadStatus.Empty
        glyph: view.emptyGlyph
        title: view.emptyTitle
        text: view.emptyText
        glyphColor: ZorvaneTheme.muted
        circleColor: ZorvaneTheme.surfaceVariant
        textName: view.namePrefix + "EmptyText"
        actionName: view.namePrefix + "EmptyAction"
        actionText: view.emptyActionText
        actionGlyph: view.emptyActionGlyph
        onAction: view.emptyAction()
    }
}
