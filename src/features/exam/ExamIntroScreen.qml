import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zorvane

// The paper at a glance: mode, instructions, offline copy, start.
Page {
    id: page
    objectName: "examIntroScreen"
    property var paper
    background: Rectangle { color: ZorvaneTheme.pageBackground }

    ExamIntroScreenState { id: screenState; paper: page.paper }
    readonly property alias introState: screenState
    StackView.onRemoved: screenState.detach()

    readonly property color violet: ZorvaneTheme.dark ? ZorvaneTheme.primary : ZorvaneTheme.brandViolet
    readonly property color ink: ZorvaneTheme.onSurface

    header: ToolBar {
        Material.background: ZorvaneTheme.pageBackground
        Material.elevation: 0
        height: 60
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 16
            spacing: 4
            IconButton {
                glyph: "arrow_back"
                tint: page.ink
                onClicked: Navigator.pop()
                Accessible.name: "Back"
            }
            Label {
                objectName: "examIntroTitle"
                Layout.fillWidth: true
                text: screenState.title
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 17
                font.weight: Font.Bold
                color: page.ink
                Accessible.name: text
            }
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: (flick.width - width) / 2
            y: Math.max(16, (flick.height - implicitHeight) / 2 - 20)
            width: Math.min(flick.width - 40, 620)
            spacing: 18

            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 4
                width: 96; height: 96; radius: 48
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.rgba(0.42, 0.07, 0.80, 0.16) }
                    GradientStop { position: 1; color: Qt.rgba(0.15, 0.46, 0.99, 0.16) }
                }
                Label {
                    anchors.centerIn: parent
                    text: "rocket_launch"
                    font.family: ZorvaneTheme.iconFontFamily
                    Accessible.ignored: true
                    font.pixelSize: 48
                    color: page.violet
                }
            }

            Row {
                Layout.alignment: Qt.AlignHCenter
                spacing: 10
                Repeater {
                    model: [["help_outline", screenState.questionCount + " Questions"], ["timer", screenState.durationMinutes + " Minutes"]]
                    Rectangle {
                        height: 38
                        width: pill.implicitWidth + 28
                        radius: 19
                        color: ZorvaneTheme.card
                        border.color: ZorvaneTheme.outline
                        Row {
                            id: pill
                            anchors.centerIn: parent
                            spacing: 6
                            Label {
                                anchors.verticalCenter: parent.verticalCenter
                                text: modelData[0]
                                font.family: ZorvaneTheme.iconFontFamily
                                Accessible.ignored: true
                                font.pixelSize: 18
                                color: page.violet
                            }
                            Label {
                                anchors.verticalCenter: parent.verticalCenter
                                text: modelData[1]
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                                color: page.ink
                                Accessible.name: text
                            }
                        }
                    }
                }
            }

            // Mode card
            Rectangle {
                objectName: "modeCard"
                Layout.fillWidth: true
                implicitHeight: modeRow.implicitHeight + 28
                radius: 18
                color: screenState.mockMode ? Qt.rgba(0.42, 0.07, 0.80, ZorvaneTheme.dark ? 0.28 : 0.09) : ZorvaneTheme.card
                border.color: screenState.mockMode ? Qt.rgba(0.42, 0.07, 0.80, 0.45) : ZorvaneTheme.outline
                Behavior on color { ColorAnimation { duration: 150 } }
                RowLayout {
                    id: modeRow
                    anchors.fill: parent
                    anchors.margins: 14
                    spacing: 12
                    Rectangle {
                        width: 44; height: 44; radius: 22
                        color: Qt.rgba(0.42, 0.07, 0.80, 0.12)
                        Label {
                            anchors.centerIn: parent
                            text: screenState.mockMode ? "school" : "self_improvement"
                            font.family: ZorvaneTheme.iconFontFamily
                            Accessible.ignored: true
                            font.pixelSize: 24
                            color: page.violet
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            text: "Mock Exam Mode"
                            font.pixelSize: 16
                            font.weight: Font.Bold
                            color: page.ink
                        }
                        Label {
                            Layout.fillWidth: true
                            text: "Strict timer • discourages exiting • best CBT simulation"
                            wrapMode: Text.Wrap
                            font.pixelSize: 12
                            color: ZorvaneTheme.muted
                        }
                    }
                    Switch {
                        id: mockSwitch
                        objectName: "mockSwitch"
                        checked: screenState.mockMode
                        onToggled: screenState.mockMode = checked
                        Material.accent: page.violet
                        Accessible.name: "Mock Exam Mode"
                        // Drawn here rather than by the style, whose knob casts its
                        // shadow through a shader effect: a window drawn without a
                        // GPU leaves the effect out, and the knob with it.
                        indicator: Item {
                            implicitWidth: 44
                            implicitHeight: 32
                            x: mockSwitch.leftPadding + (mockSwitch.availableWidth - width) / 2
                            y: mockSwitch.topPadding + (mockSwitch.availableHeight - height) / 2
                            Rectangle {
                                objectName: "mockSwitchTrack"
                                anchors.centerIn: parent
                                width: 36
                                height: 14
                                radius: 7
                                color: mockSwitch.checked ? Qt.rgba(page.violet.r, page.violet.g, page.violet.b, 0.5)
                                                          : ZorvaneTheme.outline
                                Behavior on color { ColorAnimation { duration: 120 } }
                            }
                            Rectangle {
                                objectName: "mockSwitchKnob"
                                width: 20
                                height: 20
                                radius: 10
                                y: (parent.height - height) / 2
                                x: mockSwitch.checked ? parent.width - width : 0
                                color: mockSwitch.checked ? page.violet : ZorvaneTheme.card
                                border.width: mockSwitch.checked ? 0 : 1
                                border.color: ZorvaneTheme.neutralVariant
                                Behavior on x { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
                            }
                        }
                    }
                }
            }

            // Instructions
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 10
                Label {
                    text: "INSTRUCTIONS"
                    font.pixelSize: 12
                    font.weight: Font.Bold
                    font.letterSpacing: 1.2
                    color: ZorvaneTheme.muted
                }
                Repeater {
                    model: ["Read each question carefully before choosing an answer.",
                            "Use the palette icon to jump to any question quickly.",
                            "Keys: A to E choose an option, N or → the next question, P or ← the previous one, R flags the question for review, K opens the calculator, S shows the summary before you submit.",
                            "Your progress auto-saves every few seconds.",
                            screenState.modeLine]
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        Label {
                            Layout.alignment: Qt.AlignTop
                            text: "check_circle"
                            font.family: ZorvaneTheme.iconFontFamily
                            Accessible.ignored: true
                            font.pixelSize: 20
                            color: ZorvaneTheme.success
                        }
                        Label {
                            Layout.fillWidth: true
                            text: modelData
                            wrapMode: Text.Wrap
                            font.pixelSize: 14
                            color: page.ink
                            Accessible.name: text
                        }
                    }
                }
            }

            Label {
                objectName: "cannotStart"
                visible: !screenState.canStart
                Layout.fillWidth: true
                text: screenState.cannotStartText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: ZorvaneTheme.error
                font.pixelSize: 14
                Accessible.name: text
            }

            Button {
                id: download
                objectName: "downloadButton"
                Layout.fillWidth: true
                Layout.preferredHeight: 50
                enabled: !screenState.downloading && !screenState.offline
                flat: true
                text: screenState.downloadLabel
                background: Rectangle {
                    radius: 16
                    color: "transparent"
                    border.color: download.enabled ? page.violet : ZorvaneTheme.outline
                    border.width: 1.5
                }
                contentItem: Item {
                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        BusyIndicator {
                            visible: screenState.downloading
                            running: visible
                            width: 22; height: 22
                            anchors.verticalCenter: parent.verticalCenter
                            Material.accent: page.violet
                        }
                        Label {
                            visible: !screenState.downloading
                            anchors.verticalCenter: parent.verticalCenter
                            text: !screenState.offline ? "download" : screenState.downloaded ? "offline_pin" : "cloud_off"
                            font.family: ZorvaneTheme.iconFontFamily
                            Accessible.ignored: true
                            font.pixelSize: 20
                            color: download.enabled ? page.violet : ZorvaneTheme.muted
                        }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: download.text
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            color: download.enabled ? page.violet : ZorvaneTheme.muted
                        }
                    }
                }
                onClicked: screenState.downloadForOffline()
                Accessible.name: text
            }

            Button {
                id: startButton
                objectName: "startButton"
                Layout.fillWidth: true
                Layout.preferredHeight: ZorvaneTheme.buttonHeight
                enabled: screenState.canStart
                text: screenState.startLabel
                background: Rectangle {
                    radius: 16
                    opacity: startButton.enabled ? 1 : 0.4
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: ZorvaneTheme.brandViolet }
                        GradientStop { position: 1; color: ZorvaneTheme.brandBlue }
                    }
                }
                contentItem: Label {
                    text: startButton.text
                    color: "white"
                    font.pixelSize: 16
                    font.weight: Font.Bold
                    font.letterSpacing: 0.8
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: screenState.startExam()
                Accessible.name: text
            }
        }
    }

}
