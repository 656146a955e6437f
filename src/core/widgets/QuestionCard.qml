import QtQuick
import Zorvane

// The card the exam, review and drill screens use; it shows the card itself
// with the same values.
WindowsQuestionCard {
}
