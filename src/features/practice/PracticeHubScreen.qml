import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zorvane

// The Practice tab: pick an exam, find a subject, open its past papers.
Page {
    id: hub
    objectName: "practiceHubScreen"
    Material.accent: ZorvaneTheme.brandViolet
    background: Rectangle { color: ZorvaneTheme.pageBackground }

    readonly property color ink: ZorvaneTheme.onSurface
    readonly property color grey: ZorvaneTheme.muted
    // An exam's or the accent's hue, shaded to read on the card it sits on.
    function readable(hue, ratio) { return ZorvaneTheme.readableOn(hue, ZorvaneTheme.card, ratio) }
    readonly property real columnWidth: Math.min(width - 32, 880)

    PracticeHubScreenState { id: screenState }
    readonly property alias hubState: screenState
    function openUniversitySheet() { sheet.open() }
    Component.onCompleted: screenState.start()

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: content.implicitHeight + 32
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: content
            width: flick.width
            spacing: 0

            // ---- Header ------------------------------------------------------
            Item {
                id: header
                width: parent.width
                height: 196
                GradientBand {
                    anchors.fill: parent
                    bottomRadius: 28
                }
                LogoWatermark {
                    // A faint mark of the app behind the title.
                    anchors.right: parent.right
                    anchors.rightMargin: 28
                    anchors.verticalCenter: parent.verticalCenter
                    size: 144
                    rotation: -14
                    opacity: 0.10
                }
                Column {
                    x: (parent.width - hub.columnWidth) / 2
                    width: hub.columnWidth
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 40
                    spacing: 6
                    Label {
                        text: "Practice Hub"
                        color: "white"
                        font.pixelSize: 30
                        font.weight: Font.ExtraBold
                    }
                    Label {
                        width: parent.width
                        text: "Pick an exam, choose a subject, smash past questions."
                        color: ZorvaneTheme.onGradientMuted
                        font.pixelSize: 15
                        wrapMode: Text.Wrap
                    }
                }
            }

            Column {
                x: (parent.width - width) / 2
                width: hub.columnWidth
                topPadding: 0
                spacing: 18

                // ---- Exam choices (lifted over the header's edge) ------------
                Row {
                    id: choices
                    objectName: "examChoices"
                    width: parent.width
                    height: 68
                    spacing: 12
                    Repeater {
                        model: screenState.examChoices
                        Rectangle {
                            id: tile
                            objectName: "examChoice_" + modelData.name
                            readonly property bool selected: screenState.selectedExam === modelData.name
                            width: (choices.width - 3 * choices.spacing) / 4
                            height: 96
                            y: -28
                            radius: 18
                            color: ZorvaneTheme.card
                            border.width: selected ? 2 : 1
                            border.color: selected ? modelData.color : ZorvaneTheme.outline
                            Rectangle {
                                anchors.fill: parent
                                anchors.margins: -1
                                z: -1
                                radius: 19
                                color: ZorvaneTheme.cardShadow
                                anchors.topMargin: 3
                                anchors.bottomMargin: -3
                            }
                            Column {
                                anchors.centerIn: parent
                                spacing: 8
                                Rectangle {
                                    id: choiceCircle
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    width: 42; height: 42; radius: 21
                                    color: Qt.rgba(modelData.color.r, modelData.color.g, modelData.color.b, 0.12)
                                    Label {
                                        anchors.centerIn: parent
                                        text: modelData.icon
                                        font.family: ZorvaneTheme.iconFontFamily
                                        Accessible.ignored: true
                                        font.pixelSize: 24
                                        color: ZorvaneTheme.readableOn(modelData.color, Qt.tint(ZorvaneTheme.card, choiceCircle.color), 3)
                                    }
                                }
                                Label {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: modelData.name
                                    textFormat: Text.PlainText
                                    font.pixelSize: tile.width < 96 ? 11 : 13
                                    font.weight: tile.selected ? Font.Bold : Font.DemiBold
                                    color: tile.selected ? hub.readable(modelData.color, 4.5) : hub.ink
                                }
                            }
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: screenState.switchExam(modelData.name)
                            }
                            Accessible.role: Accessible.Button
                            Accessible.name: modelData.name
                            Accessible.onPressAction: screenState.switchExam(modelData.name)
                            // Tab reaches it and Space or Enter presses it, as a button.
                            activeFocusOnTab: true
                            Keys.onSpacePressed: screenState.switchExam(modelData.name)
                            Keys.onReturnPressed: screenState.switchExam(modelData.name)
                            Keys.onEnterPressed: screenState.switchExam(modelData.name)
                        }
                    }
                }

                // ---- University selector -------------------------------------
                Rectangle {
                    id: selector
                    objectName: "universitySelector"
                    visible: screenState.showUniversitySelector
                    width: parent.width
                    height: 62
                    radius: 16
                    color: ZorvaneTheme.card
                    border.color: ZorvaneTheme.postUtmeOutline
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 16
                        anchors.rightMargin: 12
                        spacing: 12
                        Label {
                            text: "account_balance"
                            font.family: ZorvaneTheme.iconFontFamily
                            Accessible.ignored: true
                            font.pixelSize: 24
                            color: hub.readable(ZorvaneTheme.postUtmeOrange, 3)
                        }
                        Label {
                            Layout.fillWidth: true
                            text: "Tap to Select University"
                            font.pixelSize: 15
                            font.weight: Font.Bold
                            color: hub.grey
                        }
                        Label {
                            text: "arrow_drop_down"
                            font.family: ZorvaneTheme.iconFontFamily
                            Accessible.ignored: true
                            font.pixelSize: 28
                            color: hub.grey
                        }
                    }
                    MouseArea {
                        objectName: "universityPicker"
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: sheet.open()
                    }
                    Accessible.role: Accessible.Button
                    Accessible.name: "Tap to Select University"
                    Accessible.onPressAction: sheet.open()
                    // Tab reaches it and Space or Enter presses it, as a button.
                    activeFocusOnTab: true
                    Keys.onSpacePressed: sheet.open()
                    Keys.onReturnPressed: sheet.open()
                    Keys.onEnterPressed: sheet.open()
                }

                // ---- Search --------------------------------------------------
                TextField {
                    id: search
                    objectName: "subjectSearch"
                    width: parent.width
                    height: 54
                    placeholderText: "Search subjects..."
                    placeholderTextColor: ZorvaneTheme.muted
                    color: hub.ink
                    font.pixelSize: 15
                    leftPadding: 48
                    topPadding: 0
                    bottomPadding: 0
                    verticalAlignment: TextInput.AlignVCenter
                    text: screenState.searchText
                    onTextEdited: screenState.searchText = text
                    Accessible.name: "Search subjects"
                    background: Rectangle {
                        radius: ZorvaneTheme.fieldRadius
                        color: ZorvaneTheme.card
                        border.width: search.activeFocus ? 1.5 : 1
                        border.color: search.activeFocus ? ZorvaneTheme.focusBorder : ZorvaneTheme.outline
                    }
                    Label {
                        x: 16
                        anchors.verticalCenter: parent.verticalCenter
                        text: "search"
                        font.family: ZorvaneTheme.iconFontFamily
                        Accessible.ignored: true
                        font.pixelSize: 22
                        color: ZorvaneTheme.muted
                    }
                }

                // ---- Mock card -----------------------------------------------
                Rectangle {
                    id: mock
                    objectName: "mockCard"
                    readonly property bool utme: screenState.mockCard === PracticeHubScreenState.UtmeMockCard
                    visible: screenState.mockCard !== PracticeHubScreenState.NoMockCard
                    width: parent.width
                    height: 88
                    radius: 20
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: mock.utme ? ZorvaneTheme.brandViolet : ZorvaneTheme.postUtmeGradientStart }
                        GradientStop { position: 1; color: mock.utme ? ZorvaneTheme.brandBlue : ZorvaneTheme.postUtmeGradientEnd }
                    }
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 18
                        anchors.rightMargin: 14
                        spacing: 14
                        Rectangle {
                            width: 48; height: 48; radius: 24
                            color: Qt.rgba(1, 1, 1, 0.2)
                            Label {
                                anchors.centerIn: parent
                                text: mock.utme ? "timer" : "bolt"
                                font.family: ZorvaneTheme.iconFontFamily
                                Accessible.ignored: true
                                font.pixelSize: 26
                                color: "white"
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 3
                            // Each line as wide as its text (the gradient behind
                            // it is only dark enough on the card's left part).
                            Label {
                                Layout.fillWidth: true
                                Layout.maximumWidth: implicitWidth
                                text: mock.utme ? "UTME Mock Exam (4 Subjects)" : "Post-UTME Mock"
                                textFormat: Text.PlainText
                                color: "white"
                                font.pixelSize: 17
                                font.weight: Font.Bold
                                elide: Text.ElideRight
                            }
                            Label {
                                Layout.fillWidth: true
                                Layout.maximumWidth: implicitWidth
                                text: mock.utme ? "Pick subjects • set minutes • cumulative timer"
                                                : "Simulate specific school patterns & timing"
                                textFormat: Text.PlainText
                                color: ZorvaneTheme.onGradientMuted
                                font.pixelSize: 13
                                elide: Text.ElideRight
                            }
                        }
                        Label {
                            text: "chevron_right"
                            font.family: ZorvaneTheme.iconFontFamily
                            Accessible.ignored: true
                            font.pixelSize: 28
                            color: "white"
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: screenState.tapMockCard()
                    }
                    Accessible.role: Accessible.Button
                    Accessible.name: mock.utme ? "UTME Mock Exam (4 Subjects)" : "Post-UTME Mock"
                    Accessible.onPressAction: screenState.tapMockCard()
                    // Tab reaches it and Space or Enter presses it, as a button.
                    activeFocusOnTab: true
                    Keys.onSpacePressed: screenState.tapMockCard()
                    Keys.onReturnPressed: screenState.tapMockCard()
                    Keys.onEnterPressed: screenState.tapMockCard()
                }

                // ---- Subjects ------------------------------------------------
                Label {
                    objectName: "subjectHeading"
                    topPadding: 4
                    text: screenState.subjectHeading
                    textFormat: Text.PlainText
                    font.pixelSize: 19
                    font.weight: Font.Bold
                    color: hub.ink
                }

                Item {
                    width: parent.width
                    height: 120
                    visible: screenState.subjectsStatus === LoadStatus.Loading
                    BusyIndicator {
                        anchors.centerIn: parent
                        running: parent.visible
                        Accessible.name: "Loading subjects"
                    }
                }

                Label {
                    objectName: "subjectsMessage"
                    width: parent.width
                    visible: text !== ""
                    text: screenState.subjectsMessage
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    topPadding: 24
                    bottomPadding: 24
                    font.pixelSize: 15
                    color: hub.grey
                    Accessible.name: text
                }

                Grid {
                    id: grid
                    objectName: "subjectGrid"
                    width: parent.width
                    columns: 2
                    spacing: 12
                    Repeater {
                        model: screenState.visibleSubjects
                        Rectangle {
                            id: subjectTile
                            objectName: "subjectTile_" + modelData
                            width: (grid.width - grid.spacing) / 2
                            height: 64
                            radius: 16
                            color: ZorvaneTheme.card
                            border.color: tileMouse.containsMouse ? screenState.accentColor : ZorvaneTheme.outline
                            RowLayout {
                                anchors.fill: parent
                                anchors.leftMargin: 14
                                anchors.rightMargin: 10
                                spacing: 12
                                Rectangle {
                                    width: 5; height: 28; radius: 3
                                    color: screenState.accentColor
                                }
                                Label {
                                    Layout.fillWidth: true
                                    text: modelData
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font.pixelSize: 15
                                    font.weight: Font.DemiBold
                                    color: hub.ink
                                }
                                Label {
                                    text: "chevron_right"
                                    font.family: ZorvaneTheme.iconFontFamily
                                    Accessible.ignored: true
                                    font.pixelSize: 24
                                    color: ZorvaneTheme.neutralVariant
                                }
                            }
                            MouseArea {
                                id: tileMouse
                                anchors.fill: parent
                                hoverEnabled: true
                                cursorShape: Qt.PointingHandCursor
                                onClicked: screenState.openSubject(modelData)
                            }
                            Accessible.role: Accessible.Button
                            Accessible.name: modelData
                            Accessible.onPressAction: screenState.openSubject(modelData)
                            // Tab reaches it and Space or Enter presses it, as a button.
                            activeFocusOnTab: true
                            Keys.onSpacePressed: screenState.openSubject(modelData)
                            Keys.onReturnPressed: screenState.openSubject(modelData)
                            Keys.onEnterPressed: screenState.openSubject(modelData)
                        }
                    }
                }
            }
        }
    }

    // The header folds into a pinned bar once it has scrolled away.
    Rectangle {
        objectName: "pinnedBar"
        width: parent.width
        height: 60
        visible: flick.contentY > header.height - height
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: ZorvaneTheme.brandViolet }
            GradientStop { position: 1; color: ZorvaneTheme.brandBlue }
        }
        Label {
            anchors.centerIn: parent
            text: "Practice Hub"
            color: "white"
            font.pixelSize: 18
            font.weight: Font.Bold
        }
    }

    // ---- University picker ---------------------------------------------------
    LazyPopup {
        id: sheet
        sourceComponent: Drawer {
            objectName: "universitySheet"
            edge: Qt.BottomEdge
            // A drawer that reacts to edge drags would open from the bottom of
            // every screen the hub stays under, an exam included. No drag margin
            // rather than interactive: false, which also ignores presses outside
            // the sheet and leaves no way out but choosing a university.
            dragMargin: 0
            width: hub.width
            height: Math.min(hub.height * 0.7, 520)
            background: Rectangle {
                color: ZorvaneTheme.card
                radius: 24
                Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 24; color: ZorvaneTheme.card }
            }
            Overlay.modal: Rectangle { color: ZorvaneTheme.scrim }
            ColumnLayout {
                anchors.fill: parent
                anchors.topMargin: 10
                spacing: 0
                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    width: 40; height: 4; radius: 2
                    color: ZorvaneTheme.neutralVariant
                }
                Label {
                    Layout.fillWidth: true
                    Layout.topMargin: 14
                    Layout.bottomMargin: 14
                    text: "Select Target Institution"
                    horizontalAlignment: Text.AlignHCenter
                    font.pixelSize: 18
                    font.weight: Font.Bold
                    color: hub.ink
                }
                Rectangle { Layout.fillWidth: true; height: 1; color: ZorvaneTheme.outline }
                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    BusyIndicator {
                        anchors.centerIn: parent
                        running: screenState.universitiesPending
                        visible: running
                    }
                    Label {
                        objectName: "noUniversities"
                        anchors.centerIn: parent
                        visible: !screenState.universitiesPending && screenState.universities.length === 0
                        text: "No universities available at the moment."
                        color: hub.grey
                        font.pixelSize: 15
                    }
                    ListView {
                        anchors.fill: parent
                        clip: true
                        visible: !screenState.universitiesPending
                        model: screenState.universities
                        ScrollBar.vertical: ScrollBar {}
                        delegate: ItemDelegate {
                            width: ListView.view.width
                            height: 56
                            objectName: "university_" + index
                            onClicked: {
                                sheet.close()
                                screenState.chooseUniversity(modelData)
                            }
                            Accessible.name: modelData
                            contentItem: RowLayout {
                                spacing: 12
                                Rectangle {
                                    id: universityCircle
                                    readonly property color hue: ZorvaneTheme.postUtmeOrange
                                    width: 36; height: 36; radius: 18
                                    color: Qt.rgba(hue.r, hue.g, hue.b, 0.12)
                                    Label {
                                        anchors.centerIn: parent
                                        text: "account_balance"
                                        font.family: ZorvaneTheme.iconFontFamily
                                        Accessible.ignored: true
                                        font.pixelSize: 18
                                        color: ZorvaneTheme.readableOn(universityCircle.hue, Qt.tint(ZorvaneTheme.card, universityCircle.color), 3)
                                    }
                                }
                                Label {
                                    Layout.fillWidth: true
                                    objectName: "universityName"
                                    text: modelData
                                    textFormat: Text.PlainText
                                    font.pixelSize: 15
                                    font.weight: Font.DemiBold
                                    color: hub.ink
                                    elide: Text.ElideRight
                                }
                                Label {
                                    text: "arrow_forward_ios"
                                    font.family: ZorvaneTheme.iconFontFamily
                                    Accessible.ignored: true
                                    font.pixelSize: 14
                                    color: ZorvaneTheme.neutralVariant
                                }
                            }
                        }
                    }
                }
            }
        }
    }

}
