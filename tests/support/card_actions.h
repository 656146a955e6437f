#pragma once

#include "qml_press.h"

#include <QList>
#include <QUrl>
#include <QtTest>

namespace zorvane::test {

// The question card's own actions, as rows of a data-driven test.
inline void cardActionRows()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("Reload") << "reloadButton";
    QTest::newRow("Report error") << "reportButton";
}

// Presses BUTTON of CARD by the mouse. Reload builds the card anew on the same
// question (NUMBER_TEXT, "Question 2") and opens nothing; Report error opens
// COMMUNITY and leaves the card as it was. OPENED collects the links the app
// asked to open. Fails the running test otherwise: callers check
// QTest::currentTestFailed() before going on.
inline void pressCardAction(QQuickWindow *w, QQuickItem *card, const QString &button, const QList<QUrl> &opened,
                            const QUrl &community, const QString &numberText)
{
    QVERIFY(card);
    const QString panelBefore = card->property("identity").toString();
    QVERIFY(findItem(card, panelBefore));

    ZORVANE_CLICK(w, findItem(card, button));
    if (button == QLatin1String("reloadButton")) {
        QTRY_VERIFY(card->property("identity").toString() != panelBefore);
        QTRY_VERIFY(findItem(card, card->property("identity").toString()));
        QVERIFY(!findItem(card, panelBefore));
        QTRY_COMPARE(findItem(card, "questionNumber")->property("text").toString(), numberText);
        QVERIFY(opened.isEmpty());
    } else {
        QCOMPARE(opened, QList<QUrl>{community});
        QCOMPARE(card->property("identity").toString(), panelBefore);
    }
}

} // namespace zorvane::test
