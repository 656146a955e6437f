import QtQuick

// A sheet or dialog that is built the first time it is opened, not with its
// page. The tabs are all built when the shell opens, and their closed popups
// (buttons, labels, style objects) were built with them at every start, for
// something most starts never open. Once built, the popup stays, so it opens
// at once the next time.
//
//     LazyPopup { id: sheet; sourceComponent: BottomSheet { objectName: "mySheet"; ... } }
//     onClicked: sheet.open()
Loader {
    id: lazy
    active: false
    visible: false
    readonly property bool opened: item ? item.opened : false

    function open() {
        active = true
        item.open()
    }
    function close() {
        if (item)
            item.close()
    }
}
