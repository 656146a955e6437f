import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zorvane

// The first-run introduction: three pages, swiped or stepped with the button.
Page {
    id: page
    objectName: "onboardingScreen"
    Material.theme: Material.Light
    background: Rectangle { color: "white" }
    clip: true

    OnboardingState { id: screenState }
    readonly property color accent: screenState.pages[screenState.currentPage].accent

    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    // Two soft circles behind everything; the top one takes the page's accent.
    Rectangle {
        width: 300; height: 300; radius: 150
        x: page.width - 200; y: -100
        color: page.tint(page.accent, 0.05)
        Behavior on color { ColorAnimation { duration: 300 } }
    }
    Rectangle {
        width: 200; height: 200; radius: 100
        x: -80; y: page.height - 120
        color: page.tint(ZorvaneTheme.brandBlue, 0.05)
    }

    Row {
        objectName: "onboardingBrand"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: 24
        anchors.topMargin: 22
        spacing: 10
        BrandImage {
            width: 32; height: 32
            name: "logo"
            Accessible.ignored: true
        }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: "Zorvane CBT"
            font.pixelSize: 16
            font.weight: Font.Bold
            color: ZorvaneTheme.darkText
        }
    }

    Button {
        objectName: "skipButton"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 16
        flat: true
        text: "Skip"
        font.capitalization: Font.MixedCase
        font.pixelSize: 15
        font.weight: Font.DemiBold
        Material.foreground: ZorvaneTheme.lightMuted
        Accessible.name: text
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        onClicked: screenState.finish()
    }

    SwipeView {
        id: pager
        objectName: "pager"
        anchors.top: parent.top
        anchors.topMargin: 72
        anchors.bottom: dots.top
        anchors.bottomMargin: 24
        anchors.left: parent.left
        anchors.right: parent.right
        onCurrentIndexChanged: screenState.currentPage = currentIndex
        // The pages are pictures and text: Tab goes to Skip and the main button only.
        // A swipe view is a Tab stop of its own whatever its focus policy says.
        focusPolicy: Qt.NoFocus
        activeFocusOnTab: false

        Repeater {
            model: screenState.pages
            delegate: Item {
                id: onboardPage
                required property var modelData
                Column {
                    anchors.centerIn: parent
                    width: Math.min(520, onboardPage.width - 64)
                    spacing: 0
                    Item {
                        width: parent.width
                        height: 240
                        Rectangle {
                            anchors.centerIn: parent
                            width: 220; height: 220; radius: 110
                            color: page.tint(onboardPage.modelData.accent, 0.05)
                        }
                        Rectangle {
                            anchors.centerIn: parent
                            width: 160; height: 160; radius: 45
                            gradient: Gradient {
                                orientation: Gradient.Vertical
                                GradientStop { position: 0; color: onboardPage.modelData.accent }
                                GradientStop { position: 1; color: page.tint(onboardPage.modelData.accent, 0.7) }
                            }
                            Label {
                                anchors.centerIn: parent
                                text: onboardPage.modelData.icon
                                font.family: ZorvaneTheme.iconFontFamily
                                Accessible.ignored: true
                                font.pixelSize: 70
                                color: "white"
                            }
                        }
                    }
                    Item { width: 1; height: 36 }
                    Label {
                        width: parent.width
                        text: onboardPage.modelData.title
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        font.pixelSize: 30
                        font.weight: Font.ExtraBold
                        font.letterSpacing: -0.6
                        color: ZorvaneTheme.darkText
                    }
                    Item { width: 1; height: 16 }
                    Label {
                        width: parent.width
                        text: onboardPage.modelData.text
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        font.pixelSize: 16
                        lineHeight: 1.6
                        color: ZorvaneTheme.lightMuted
                    }
                }
            }
        }
    }

    Row {
        id: dots
        objectName: "dots"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: mainButton.top
        anchors.bottomMargin: 36
        Repeater {
            model: 3
            delegate: Item {
                required property int index
                width: dot.width + 8
                height: 6
                Rectangle {
                    id: dot
                    x: 4
                    height: 6
                    radius: 3
                    width: screenState.currentPage === index ? 24 : 6
                    color: screenState.currentPage === index ? ZorvaneTheme.brandViolet : ZorvaneTheme.neutralSurface
                    Behavior on width { NumberAnimation { duration: 300 } }
                    Behavior on color { ColorAnimation { duration: 300 } }
                }
            }
        }
    }

    AbstractButton {
        id: mainButton
        objectName: "mainButton"
        readonly property real fullWidth: Math.min(520, page.width - 64)
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 48
        width: screenState.onLastPage ? fullWidth : 180
        height: 60
        text: screenState.buttonLabel
        focus: true
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        Accessible.name: text
        Behavior on width { NumberAnimation { duration: 300; easing.type: Easing.InOutCubic } }
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        onClicked: {
            const next = screenState.advance()
            if (next >= 0)
                pageAnimation.go(next)
        }
        background: Rectangle {
            radius: 18
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: ZorvaneTheme.brandViolet }
                GradientStop { position: 1; color: ZorvaneTheme.brandBlue }
            }
            border.width: mainButton.visualFocus ? 3 : 0
            border.color: ZorvaneTheme.brandVioletSoft
            opacity: mainButton.down ? 0.85 : 1
        }
        contentItem: Label {
            text: mainButton.text
            color: "white"
            font.pixelSize: 16
            font.weight: Font.Bold
            font.letterSpacing: 1.2
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    // The button moves the pager with a 400 ms in-out cubic animation.
    NumberAnimation {
        id: pageAnimation
        target: pager.contentItem
        property: "contentX"
        duration: 400
        easing.type: Easing.InOutCubic
        property int targetIndex: 0
        function go(index) {
            targetIndex = index
            from = pager.contentItem.contentX
            to = index * pager.width
            start()
        }
        onFinished: pager.currentIndex = targetIndex
    }
}
