import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zorvane

// Registration: the same band with a back arrow, and a scrolling card with the
// four fields, the terms line and "REGISTER".
Page {
    id: page
    objectName: "registerScreen"
    Material.theme: Material.Light
    Material.accent: ZorvaneTheme.brandViolet
    background: Rectangle { color: ZorvaneTheme.lightPage }

    RegisterScreenState {
        id: screenState
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: card.y + card.height + 40
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        GradientBand {
            id: band
            width: parent.width
            height: 270
            bottomRadius: 36

            ToolButton {
                objectName: "backButton"
                x: 12; y: 12
                text: "arrow_back"
                font.family: ZorvaneTheme.iconFontFamily
                font.capitalization: Font.MixedCase
                font.pixelSize: 26
                Material.foreground: "white"
                Accessible.name: "Back"
                Keys.onReturnPressed: clicked()
                onClicked: screenState.back()
            }
            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 72
                width: Math.min(500, page.width - 48)
                spacing: 10
                Label {
                    text: "Create Account ✨"
                    color: "white"
                    font.pixelSize: 32
                    font.weight: Font.ExtraBold
                    font.letterSpacing: -0.5
                }
                Label {
                    text: "Join us to start your exam preparation."
                    color: ZorvaneTheme.onGradientMuted
                    font.pixelSize: 16
                }
            }
        }

        AuthCard {
            id: card
            objectName: "registerCard"
            width: Math.min(500, page.width - 32)
            anchors.horizontalCenter: parent.horizontalCenter
            y: band.height - 80

            AuthField {
                id: name
                objectName: "nameField"
                width: parent.width
                label: "Full Name"
                placeholder: "e.g. Adaeze Okafor"
                input.focus: true
            }
            AuthField {
                id: phone
                objectName: "phoneField"
                width: parent.width
                label: "Phone Number"
                placeholder: "e.g. 08012345678"
                hints: Qt.ImhDialableCharactersOnly
            }
            AuthField {
                id: email
                objectName: "emailField"
                width: parent.width
                label: "Email Address"
                placeholder: "you@example.com"
                hints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            }
            AuthField {
                id: password
                objectName: "passwordField"
                width: parent.width
                label: "Password"
                placeholder: "At least 8 characters"
                password: true
            }
            Label {
                objectName: "registerError"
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
            Row {
                width: parent.width
                spacing: 4
                CheckBox {
                    id: agree
                    objectName: "termsBox"
                    checked: screenState.agreed
                    onToggled: screenState.agreed = checked
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.name: "I agree to the Terms & Conditions and Privacy Policy"
                    Keys.onReturnPressed: toggle()
                }
                Flow {
                    width: parent.width - agree.width - 4
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 0
                    Label { text: "I agree to the "; color: ZorvaneTheme.darkText; font.pixelSize: 14; height: termsLink.height; verticalAlignment: Text.AlignVCenter }
                    LegalLink { id: termsLink; objectName: "termsLink"; text: "Terms & Conditions"; onClicked: screenState.openLegal("terms") }
                    Label { text: " and "; color: ZorvaneTheme.darkText; font.pixelSize: 14; height: termsLink.height; verticalAlignment: Text.AlignVCenter }
                    LegalLink { objectName: "privacyLink"; text: "Privacy Policy"; onClicked: screenState.openLegal("privacy") }
                }
            }
            BrandButton {
                objectName: "registerButton"
                width: parent.width
                text: "REGISTER"
                busy: screenState.busy
                onClicked: screenState.submit(name.text, phone.text, email.text, password.text)
            }
            Button {
                objectName: "haveAccountButton"
                anchors.horizontalCenter: parent.horizontalCenter
                flat: true
                text: "Already have an account? Login"
                Material.foreground: ZorvaneTheme.brandViolet
                font.weight: Font.DemiBold
                font.capitalization: Font.MixedCase
                Accessible.name: text
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: screenState.back()
            }
        }
    }

}
