import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zorvane

// The Settings tab: account, appearance, About and the community group.
Page {
    id: page
    objectName: "settingsScreen"
    background: Rectangle { color: ZorvaneTheme.pageBackground }

    // Attached to the page: inside the state object below it would attach to
    // that object, which is no item and has no window.
    readonly property var appWindow: ApplicationWindow.window
    SettingsScreenState {
        id: screenState
        communityUrl: page.appWindow && page.appWindow.communityGroupUrl !== undefined
                      ? page.appWindow.communityGroupUrl : ""
        onThemeSheetDone: themeSheet.close()
    }
    Component.onCompleted: screenState.refresh()

    header: ToolBar {
        Material.background: ZorvaneTheme.appBar
        Material.foreground: ZorvaneTheme.onAppBar
        Material.elevation: 0
        height: 60
        Label {
            anchors.centerIn: parent
            text: "Settings"
            font.pixelSize: 20
            font.weight: Font.Bold
            color: ZorvaneTheme.onAppBar
        }
        ToolButton {
            objectName: "refreshButton"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: "refresh"
            font.family: ZorvaneTheme.iconFontFamily
            font.capitalization: Font.MixedCase
            font.pixelSize: 24
            ToolTip.visible: hovered || visualFocus
            ToolTip.text: "Refresh"
            Accessible.name: "Refresh"
            Keys.onReturnPressed: clicked()
            onClicked: screenState.refresh()
        }
    }

    component SectionHeading: Label {
        font.pixelSize: 12
        font.weight: Font.Bold
        font.letterSpacing: 1.2
        font.capitalization: Font.AllUppercase
        color: ZorvaneTheme.muted
        topPadding: 14
        leftPadding: 6
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.height + 48
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            y: 20
            width: Math.min(640, page.width - 32)
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10

            SectionHeading { text: "Account" }

            // Pending and failed states of the profile request.
            Rectangle {
                objectName: "accountCard"
                visible: screenState.account !== LoadStatus.Ready
                width: parent.width
                height: screenState.account === LoadStatus.Loading ? 64 : failedColumn.implicitHeight + 36
                radius: 20
                color: ZorvaneTheme.card
                border.width: screenState.account === LoadStatus.Failed ? 1.5 : 1
                border.color: screenState.account === LoadStatus.Failed ? ZorvaneTheme.dangerOutline
                            : ZorvaneTheme.cardOutline

                Row {
                    visible: screenState.account === LoadStatus.Loading
                    anchors.verticalCenter: parent.verticalCenter
                    x: 20
                    spacing: 14
                    BusyIndicator { width: 24; height: 24; running: parent.visible; anchors.verticalCenter: parent.verticalCenter }
                    Label { text: "Loading account…"; color: ZorvaneTheme.muted; font.pixelSize: 15; anchors.verticalCenter: parent.verticalCenter }
                }
                Column {
                    id: failedColumn
                    visible: screenState.account === LoadStatus.Failed
                    x: 20
                    y: 18
                    width: parent.width - 40
                    spacing: 6
                    Label {
                        text: "Could not load account"
                        font.pixelSize: 16
                        font.weight: Font.Bold
                        color: ZorvaneTheme.dark ? ZorvaneTheme.onSurface : ZorvaneTheme.darkText
                    }
                    Label {
                        width: parent.width
                        objectName: "accountErrorText"
                        text: screenState.accountError
                        textFormat: Text.PlainText
                        color: ZorvaneTheme.muted
                        wrapMode: Text.Wrap
                    }
                    Button {
                        objectName: "retryButton"
                        text: "Retry"
                        flat: true
                        Material.foreground: ZorvaneTheme.dark ? Qt.lighter(ZorvaneTheme.brandViolet, 1.8) : ZorvaneTheme.brandViolet
                        font.capitalization: Font.MixedCase
                        font.weight: Font.DemiBold
                        Accessible.name: text
                        Keys.onReturnPressed: clicked()
                        background: Rectangle {
                            implicitHeight: 40
                            implicitWidth: 96
                            radius: 12
                            color: "transparent"
                            border.width: parent.visualFocus ? 2 : 1
                            border.color: parent.visualFocus ? ZorvaneTheme.brandBlue : ZorvaneTheme.outline
                        }
                        onClicked: screenState.refresh()
                    }
                }
            }
            SettingsTile {
                objectName: "logoutTile"
                // Offered whatever the account card says: a student must always be able to leave.
                width: parent.width
                text: "Logout"
                subtitle: "Sign out of your account"
                iconName: "logout"
                danger: true
                onClicked: logoutSheet.open()
            }

            UnsentSubmissions { width: parent.width }

            SectionHeading { text: "App" }
            SettingsTile {
                objectName: "downloadsTile"
                width: parent.width
                text: "Downloads"
                subtitle: "Papers kept for offline use"
                iconName: "offline_pin"
                onClicked: Navigator.push("downloads")
            }
            SettingsTile {
                objectName: "themeTile"
                width: parent.width
                text: "Dark Mode"
                subtitle: "Change appearance"
                iconName: "dark_mode"
                onClicked: themeSheet.open()
            }
            TextSizeTile {
                objectName: "textSizeTile"
                width: parent.width
            }
            SettingsTile {
                objectName: "aboutTile"
                width: parent.width
                text: "About"
                subtitle: "Zorvane CBT"
                iconName: "info_outline"
                onClicked: aboutDialog.open()
            }

            SectionHeading { text: "Community" }
            SettingsTile {
                objectName: "communityTile"
                width: parent.width
                text: "Join WhatsApp Group"
                subtitle: "Discuss questions with fellow students"
                iconName: "groups"
                onClicked: screenState.openCommunity()
            }
        }
    }

    LazyPopup {
        id: themeSheet
        sourceComponent: BottomSheet {
            objectName: "themeSheet"
            Label {
                text: "Appearance"
                font.pixelSize: 20
                font.weight: Font.Bold
                color: ZorvaneTheme.dark ? ZorvaneTheme.onSurface : ZorvaneTheme.darkText
                bottomPadding: 4
            }
            Repeater {
                model: [
                    { label: "System default", mode: "system", icon: "brightness_auto" },
                    { label: "Light", mode: "light", icon: "light_mode" },
                    { label: "Dark", mode: "dark", icon: "dark_mode" }
                ]
                delegate: AbstractButton {
                    id: option
                    required property var modelData
                    readonly property bool selected: ThemeController.currentModeName === modelData.mode
                    objectName: "mode_" + modelData.mode
                    width: parent.width
                    height: 56
                    text: modelData.label
                    checkable: false
                    focusPolicy: Qt.StrongFocus
                    Accessible.role: Accessible.RadioButton
                    Accessible.name: text
                    Accessible.checked: selected
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    onClicked: screenState.chooseMode(modelData.mode)
                    background: Rectangle {
                        radius: 14
                        color: option.selected ? Qt.rgba(0.416, 0.067, 0.796, ZorvaneTheme.dark ? 0.22 : 0.07)
                             : option.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.08) : "transparent"
                        border.width: option.visualFocus ? 2 : 0
                        border.color: ZorvaneTheme.brandBlue
                    }
                    contentItem: Item {
                        Label {
                            id: modeIcon
                            x: 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: option.modelData.icon
                            font.family: ZorvaneTheme.iconFontFamily
                            Accessible.ignored: true
                            font.capitalization: Font.MixedCase
                            font.pixelSize: 22
                            color: ZorvaneTheme.muted
                        }
                        Label {
                            anchors.left: modeIcon.right
                            anchors.leftMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            text: option.text
                            textFormat: Text.PlainText
                            font.pixelSize: 16
                            font.weight: option.selected ? Font.DemiBold : Font.Normal
                            color: ZorvaneTheme.dark ? ZorvaneTheme.onSurface : ZorvaneTheme.darkText
                        }
                        Label {
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: option.selected ? "radio_button_checked" : "radio_button_unchecked"
                            font.family: ZorvaneTheme.iconFontFamily
                            Accessible.ignored: true
                            font.capitalization: Font.MixedCase
                            font.pixelSize: 24
                            color: option.selected ? (ZorvaneTheme.dark ? Qt.lighter(ZorvaneTheme.brandViolet, 1.8) : ZorvaneTheme.brandViolet) : ZorvaneTheme.neutral
                        }
                    }
                }
            }
        }
    }

    LazyPopup {
        id: logoutSheet
        sourceComponent: BottomSheet {
            objectName: "logoutSheet"
            Item {
                width: parent.width
                height: 44
                Label {
                    id: logoutIcon
                    anchors.verticalCenter: parent.verticalCenter
                    text: "logout"
                    font.family: ZorvaneTheme.iconFontFamily
                    Accessible.ignored: true
                    font.capitalization: Font.MixedCase
                    font.pixelSize: 26
                    color: ZorvaneTheme.danger
                }
                Label {
                    anchors.left: logoutIcon.right
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Logout"
                    font.pixelSize: 20
                    font.weight: Font.Bold
                    color: ZorvaneTheme.dark ? ZorvaneTheme.onSurface : ZorvaneTheme.darkText
                }
                ToolButton {
                    objectName: "closeLogoutSheet"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: "close"
                    font.family: ZorvaneTheme.iconFontFamily
                    font.capitalization: Font.MixedCase
                    font.pixelSize: 22
                    Accessible.name: "Close"
                    Keys.onReturnPressed: clicked()
                    onClicked: logoutSheet.close()
                }
            }
            Label {
                width: parent.width
                text: "You’ll need to login again to continue."
                color: ZorvaneTheme.muted
                font.pixelSize: 15
                wrapMode: Text.Wrap
                bottomPadding: 8
            }
            Row {
                width: parent.width
                spacing: 12
                Button {
                    objectName: "cancelLogout"
                    width: (parent.width - 12) / 2
                    height: 50
                    text: "Cancel"
                    font.capitalization: Font.MixedCase
                    font.weight: Font.DemiBold
                    Accessible.name: text
                    Keys.onReturnPressed: clicked()
                    contentItem: Label { textFormat: Text.PlainText; text: parent.text; font: parent.font; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter; color: ZorvaneTheme.dark ? ZorvaneTheme.onSurface : ZorvaneTheme.darkText }
                    background: Rectangle {
                        radius: 14
                        color: parent.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.08) : "transparent"
                        border.width: parent.visualFocus ? 2 : 1.2
                        border.color: parent.visualFocus ? ZorvaneTheme.brandBlue : ZorvaneTheme.outline
                    }
                    onClicked: logoutSheet.close()
                }
                Button {
                    objectName: "confirmLogout"
                    width: (parent.width - 12) / 2
                    height: 50
                    text: "Logout"
                    font.capitalization: Font.MixedCase
                    font.weight: Font.DemiBold
                    Accessible.name: text
                    Keys.onReturnPressed: clicked()
                    contentItem: Label { textFormat: Text.PlainText; text: parent.text; font: parent.font; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter; color: "white" }
                    background: Rectangle {
                        radius: 14
                        color: parent.down ? ZorvaneTheme.inverseSurfacePressed : ZorvaneTheme.inverseSurface
                        border.width: parent.visualFocus ? 2 : 0
                        border.color: ZorvaneTheme.brandBlue
                    }
                    onClicked: {
                        logoutSheet.close()
                        screenState.logout()
                    }
                }
            }
        }
    }

    LazyPopup {
        id: aboutDialog
        sourceComponent: Dialog {
            id: about
            objectName: "aboutDialog"
            parent: Overlay.overlay
            anchors.centerIn: parent
            modal: true
            width: Math.min(420, page.width - 48)
            title: "About Zorvane CBT"
            standardButtons: Dialog.Close
            // A card of its own rather than the style's raised one: the style
            // draws that through a shader effect, which a window drawn without
            // a GPU leaves out, and the page would show through the text.
            background: Rectangle { color: ZorvaneTheme.card; radius: 16 }
            header: Label {
                text: about.title
                padding: 24
                bottomPadding: 0
                wrapMode: Text.Wrap
                font.pixelSize: 20
                font.weight: Font.Bold
                color: ZorvaneTheme.onSurface
            }
            footer: DialogButtonBox { background: null }
            Overlay.modal: Rectangle { color: ZorvaneTheme.scrim }
            Column {
                width: parent.width
                spacing: 8
                Row {
                    spacing: 12
                    BrandImage {
                        objectName: "aboutLogo"
                        width: 48; height: 48
                        name: "logo"
                        Accessible.ignored: true
                    }
                    Label { anchors.verticalCenter: parent.verticalCenter; text: "Zorvane CBT"; font.pixelSize: 18; font.weight: Font.Bold; color: ZorvaneTheme.onSurface }
                }
                Label { objectName: "aboutVersion"; text: "Version " + screenState.version; color: ZorvaneTheme.muted }
                Label {
                    objectName: "aboutService"
                    width: parent.width
                    wrapMode: Text.WrapAnywhere
                    textFormat: Text.PlainText
                    // Read when the box opens: the bundled service starts after the first frame.
                    text: about.opened ? screenState.serviceInUse() : ""
                    color: ZorvaneTheme.muted
                }
                Label {
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: "Computer-based exam practice for UTME, Post-UTME, WAEC, NECO, JUPEB, IJMB and NABTEB."
                    color: ZorvaneTheme.muted
                }
                Button {
                    objectName: "openLogFolderButton"
                    text: "Open log folder"
                    flat: true
                    leftPadding: 0
                    Material.foreground: ZorvaneTheme.textButton
                    Accessible.name: text
                    onClicked: screenState.openLogFolder()
                }
                Button {
                    objectName: "openLicencesButton"
                    text: "Open-source licences"
                    flat: true
                    leftPadding: 0
                    Material.foreground: ZorvaneTheme.textButton
                    Accessible.name: text
                    onClicked: {
                        aboutDialog.close()
                        Navigator.push("licences")
                    }
                }
            }
        }
    }

}
