import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zorvane

// Sign-in: a gradient band, and a card with the two fields and "LOGIN".
// The brand colours hold whatever the theme mode.
Page {
    id: page
    objectName: "loginScreen"
    Material.theme: Material.Light
    Material.accent: ZorvaneTheme.brandViolet
    background: Rectangle { color: ZorvaneTheme.lightPage }

    // Set when the service ended the session (a refused token).
    property string notice: ""

    LoginScreenState { id: screenState }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, card.y + card.height + 40)
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        GradientBand {
            id: band
            width: parent.width
            height: 280
            bottomRadius: 36
            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 64
                width: Math.min(500, page.width - 48)
                spacing: 10
                Label {
                    text: "Welcome back 👋"
                    color: "white"
                    font.pixelSize: 32
                    font.weight: Font.ExtraBold
                    font.letterSpacing: -0.5
                }
                Label {
                    text: "Login to continue your exam grind."
                    color: ZorvaneTheme.onGradientMuted
                    font.pixelSize: 16
                }
            }
        }

        AuthCard {
            id: card
            objectName: "loginCard"
            width: Math.min(500, page.width - 32)
            anchors.horizontalCenter: parent.horizontalCenter
            y: band.height - 80

            Rectangle {
                objectName: "loginNotice"
                visible: page.notice !== ""
                width: parent.width
                height: visible ? noticeRow.implicitHeight + 24 : 0
                radius: 14
                color: ZorvaneTheme.lightWarningSurface
                border.width: 1
                border.color: ZorvaneTheme.lightWarningOutline
                Accessible.role: Accessible.AlertMessage
                Accessible.name: page.notice
                Row {
                    id: noticeRow
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 28
                    spacing: 10
                    Label {
                        id: noticeIcon
                        text: "lock"
                        font.family: ZorvaneTheme.iconFontFamily
                        Accessible.ignored: true
                        font.capitalization: Font.MixedCase
                        font.pixelSize: 22
                        color: ZorvaneTheme.lightWarningAccent
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Label {
                        width: parent.width - noticeIcon.width - parent.spacing
                        text: page.notice
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: ZorvaneTheme.lightOnWarningSurface
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
            AuthField {
                id: email
                objectName: "emailField"
                width: parent.width
                label: "Email"
                placeholder: "you@example.com"
                hints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                input.focus: true
            }
            AuthField {
                id: password
                objectName: "passwordField"
                width: parent.width
                label: "Password"
                placeholder: "Your password"
                password: true
            }
            Label {
                objectName: "loginError"
                width: parent.width
                visible: screenState.error !== ""
                text: screenState.error
                textFormat: Text.PlainText
                color: ZorvaneTheme.lightDangerInk
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            Item { width: 1; height: 4 }
            BrandButton {
                objectName: "loginButton"
                width: parent.width
                text: "LOGIN"
                busy: screenState.busy
                onClicked: screenState.login(email.text, password.text)
            }
            Button {
                objectName: "createAccountButton"
                anchors.horizontalCenter: parent.horizontalCenter
                flat: true
                text: "Don't have an account? Create one"
                Material.foreground: ZorvaneTheme.brandViolet
                font.weight: Font.DemiBold
                font.capitalization: Font.MixedCase
                Accessible.name: text
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: screenState.openRegister()
            }
        }
    }
}
