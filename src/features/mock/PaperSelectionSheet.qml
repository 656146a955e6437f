import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zorvane

// A bottom sheet listing one subject's papers by year; a tap picks one.
Popup {
    id: sheet
    objectName: "paperSelectionSheet"
    property string subject: ""
    property string examBody: ""
    property bool postUtme: false
    signal selected(var paperId, var year)

    readonly property color accent: postUtme ? ZorvaneTheme.postUtmeOrange : ZorvaneTheme.brandViolet
    parent: Overlay.overlay
    modal: true
    x: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height * (postUtme ? 0.5 : 0.6) : 0
    y: parent ? parent.height - height : 0
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: ZorvaneTheme.scrim }

    readonly property alias sheetState: sheetState
    function pick(index) {
        const p = sheetState.papers[index]
        selected(p.id, p.year)
        close()
    }
    function openFor(name) {
        subject = name
        open()
        sheetState.load()
    }

    PaperSelectionSheetState {
        id: sheetState
        subject: sheet.subject
        examBody: sheet.examBody
        postUtme: sheet.postUtme
    }

    background: Rectangle {
        color: ZorvaneTheme.surface
        radius: 24
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 24; color: parent.color }
    }

    contentItem: Item {
        Rectangle {
            id: handle
            y: 10
            anchors.horizontalCenter: parent.horizontalCenter
            width: 44; height: 5; radius: 3
            color: ZorvaneTheme.neutralVariant
        }
        Label {
            id: title
            anchors { top: handle.bottom; topMargin: 14; horizontalCenter: parent.horizontalCenter }
            text: sheetState.title
            textFormat: Text.PlainText
            font.pixelSize: 18
            font.weight: Font.Bold
            color: ZorvaneTheme.onSurface
            Accessible.name: text
        }
        LoadStatusView {
            anchors { top: title.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
            status: sheetState.status
            namePrefix: "paperSheet"
            busyName: "Loading papers"
            emptyGlyph: sheet.postUtme ? "" : "inbox"
            emptyText: sheetState.emptyText
        }
        GridView {
            id: grid
            objectName: "paperGrid"
            visible: sheetState.status === LoadStatus.Ready
            anchors { top: title.bottom; topMargin: 16; left: parent.left; right: parent.right; bottom: parent.bottom; margins: 16 }
            clip: true
            cellWidth: width / 3
            cellHeight: 64
            model: sheetState.papers
            delegate: Item {
                width: grid.cellWidth
                height: grid.cellHeight
                Rectangle {
                    objectName: "paperYear_" + index
                    anchors { fill: parent; margins: 6 }
                    radius: 12
                    color: Qt.rgba(sheet.accent.r, sheet.accent.g, sheet.accent.b, 0.10)
                    border.color: Qt.rgba(sheet.accent.r, sheet.accent.g, sheet.accent.b, 0.35)
                    Label {
                        anchors.centerIn: parent
                        text: modelData.year
                        textFormat: Text.PlainText
                        font.pixelSize: 16
                        font.weight: Font.Bold
                        color: sheet.accent
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: { sheet.selected(modelData.id, modelData.year); sheet.close() }
                    }
                    Accessible.role: Accessible.Button
                    Accessible.name: String(modelData.year)
                    Accessible.onPressAction: { sheet.selected(modelData.id, modelData.year); sheet.close() }
                    // Tab reaches it and Space or Enter presses it, as a button.
                    activeFocusOnTab: true
                    Keys.onSpacePressed: { sheet.selected(modelData.id, modelData.year); sheet.close() }
                    Keys.onReturnPressed: { sheet.selected(modelData.id, modelData.year); sheet.close() }
                    Keys.onEnterPressed: { sheet.selected(modelData.id, modelData.year); sheet.close() }
                }
            }
        }
    }
}
