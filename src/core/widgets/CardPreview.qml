import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zorvane

// A sample question that shows every part of the card at once: passage,
// inline and display formulas, a formula that does not typeset, question and
// option images from the demo content, and an image that cannot be fetched.
Page {
    id: page
    objectName: "cardPreview"
    background: Rectangle { color: ZorvaneTheme.pageBackground }

    readonly property string images: "https://content.zorvane.test/images/"
    property string chosen: "B"

    header: ToolBar {
        Material.background: ZorvaneTheme.appBar
        Label {
            anchors.centerIn: parent
            text: "Question card preview"
            color: ZorvaneTheme.onAppBar
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
    }

    Item {
        id: body
        anchors.fill: parent
        readonly property bool wide: width >= 1000

        QuestionCard {
            id: card
            width: body.wide ? Math.round(body.width * 0.62) : body.width
            height: body.height
            paperId: 9001
            selected: page.chosen
            onSelect: (key) => page.chosen = key
            question: ({
                "number": 7,
                "shared_stimulus": "A trolley starts from rest and moves along a straight track. Its velocity $v$ after a time $t$ is given by \\(v = u + at\\), where $u$ is the initial velocity and $a$ the acceleration. The figures show the track and four velocity-time graphs.",
                "question": "The trolley reaches $12\\,\\mathrm{m\\,s^{-1}}$ in $4\\,\\mathrm{s}$. Using \\[a = \\frac{v-u}{t} \\\\ s = ut + \\tfrac{1}{2}at^2\\] find its acceleration, and say which graph describes the motion. (This run does not typeset: $\\frac{1}{2$.)",
                "options": [
                    { "key": "A", "value": "$3\\,\\mathrm{m\\,s^{-2}}$, graph A" },
                    { "key": "B", "value": "$3\\,\\mathrm{m\\,s^{-2}}$, graph B" },
                    { "key": "C", "value": "$\\sqrt{48}\\,\\mathrm{m\\,s^{-2}}$, graph C" },
                    { "key": "D", "value": "$48\\,\\mathrm{m\\,s^{-2}}$, graph D" }
                ]
            })
            assets: [
                { "scope": "question", "question_number": 7, "asset_url": page.images + "simple-circuit.png" },
                { "scope": "question", "question_number": "7", "asset_url": page.images + "no-such-figure.png" },
                { "scope": "option", "question_number": 7, "option_key": "A", "asset_url": page.images + "vt-graph-a.png" },
                { "scope": "option", "question_number": 7, "option_key": "b", "asset_url": page.images + "vt-graph-b.png" },
                { "scope": "option", "question_number": 7, "option_key": "C", "asset_url": page.images + "vt-graph-c.png" },
                { "scope": "option", "question_number": 7, "option_key": "D", "asset_url": page.images + "vt-graph-d.png" }
            ]
        }

        // Explanation text beside the card on wide windows.
        Rectangle {
            visible: body.wide
            x: card.width + 8
            y: 16
            width: body.width - x - 16
            height: explanation.height + 32
            radius: 16
            color: ZorvaneTheme.card
            border.width: 1
            border.color: ZorvaneTheme.outline
            Column {
                id: explanation
                x: 16; y: 16
                width: parent.width - 32
                spacing: 12
                Label { text: "Explanation"; font.pixelSize: 17; font.weight: Font.Bold; color: ZorvaneTheme.onSurface }
                LatexView { width: parent.width; text: "\\begin{align} a &= \\frac{12 - 0}{4} \\\\ &= 3\\,\\mathrm{m\\,s^{-2}} \\end{align}" }
                LatexView { width: parent.width; text: "The velocity grows by the same amount every second, so the graph is a straight line through the origin." }
            }
        }
    }
}
