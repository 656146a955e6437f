import QtQuick

// Says when the window holding it has shown a frame since it was created, so a
// page can leave its heavier parts until it is on screen; a window that is hidden
// or minimised draws no frame, so a second later it says so anyway.
Item {
    id: watcher
    property bool framed: false
    function markFramed() { framed = true }
    Connections {
        target: watcher.Window.window
        enabled: !watcher.framed
        // Some render loops report the swap from inside the frame; the page's
        // build waits until that frame is done.
        function onFrameSwapped() { Qt.callLater(watcher.markFramed) }
    }
    Timer {
        running: !watcher.framed
        interval: 1000
        onTriggered: watcher.markFramed()
    }
}
