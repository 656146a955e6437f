import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zorvane

// Settings > About > Open-source licences: every component the app ships or
// loads, with its licence's name, its holders and, opened, the licence in full.
Page {
    id: page
    objectName: "licencesScreen"
    background: Rectangle { color: ZorvaneTheme.pageBackground }

    LicencesScreenState { id: screenState }

    header: ToolBar {
        Material.background: ZorvaneTheme.appBar
        Material.foreground: ZorvaneTheme.onAppBar
        Material.elevation: 0
        height: 60
        ToolButton {
            objectName: "licencesBack"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: "arrow_back"
            font.family: ZorvaneTheme.iconFontFamily
            font.capitalization: Font.MixedCase
            font.pixelSize: 24
            Accessible.name: "Back"
            Keys.onReturnPressed: clicked()
            onClicked: Navigator.pop()
        }
        Label {
            anchors.centerIn: parent
            text: "Open-source licences"
            font.pixelSize: 20
            font.weight: Font.Bold
            color: ZorvaneTheme.onAppBar
        }
    }

    Flickable {
        id: flick
        objectName: "licencesList"
        anchors.fill: parent
        contentHeight: column.height + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            y: 20
            width: Math.min(720, page.width - 32)
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10

            Label {
                objectName: "licencesIntro"
                width: parent.width
                leftPadding: 6
                rightPadding: 6
                wrapMode: Text.Wrap
                color: ZorvaneTheme.muted
                font.pixelSize: 14
                text: "Zorvane CBT is licensed under the Apache License 2.0 and its demo catalogue under "
                      + "Creative Commons Attribution 4.0. It is built with the components below, each "
                      + "under its own licence."
            }

            Repeater {
                model: screenState.components
                delegate: Rectangle {
                    id: entry
                    required property var modelData
                    required property int index
                    property bool open: false
                    objectName: "licence_" + index
                    width: column.width
                    height: entryColumn.implicitHeight + 32
                    radius: 20
                    color: ZorvaneTheme.card
                    border.width: 1
                    border.color: ZorvaneTheme.cardOutline

                    Column {
                        id: entryColumn
                        x: 20
                        y: 16
                        width: parent.width - 40
                        spacing: 4
                        Label {
                            objectName: "licenceComponent"
                            width: parent.width
                            text: entry.modelData.name
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.pixelSize: 16
                            font.weight: Font.Bold
                            color: ZorvaneTheme.onSurface
                        }
                        Label {
                            width: parent.width
                            text: entry.modelData.use
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.pixelSize: 14
                            color: ZorvaneTheme.muted
                        }
                        Label {
                            objectName: "licenceName"
                            width: parent.width
                            text: entry.modelData.licenceName
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                            color: ZorvaneTheme.onSurface
                        }
                        Label {
                            width: parent.width
                            text: "Copyright © " + entry.modelData.copyright
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.pixelSize: 13
                            color: ZorvaneTheme.muted
                        }
                        Button {
                            objectName: "licenceToggle"
                            text: entry.open ? "Hide licence text" : "Show licence text"
                            flat: true
                            leftPadding: 0
                            font.capitalization: Font.MixedCase
                            font.weight: Font.DemiBold
                            Material.foreground: ZorvaneTheme.textButton
                            Accessible.name: text + ": " + entry.modelData.name
                            Keys.onReturnPressed: clicked()
                            onClicked: entry.open = !entry.open
                        }
                        // Laid out only when opened: the texts together run to 150 kB.
                        Loader {
                            width: parent.width
                            active: entry.open
                            visible: active
                            sourceComponent: TextEdit {
                                objectName: "licenceText"
                                width: parent ? parent.width : 0
                                readOnly: true
                                selectByMouse: true
                                wrapMode: TextEdit.Wrap
                                textFormat: TextEdit.PlainText
                                text: screenState.licenceText(entry.index)
                                font.family: "monospace"
                                font.pixelSize: 12
                                color: ZorvaneTheme.onSurface
                                selectionColor: ZorvaneTheme.brandBlue
                                selectedTextColor: "white"
                            }
                        }
                    }
                }
            }
        }
    }
}
