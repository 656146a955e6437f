#pragma once

#include <QRegularExpression>
#include <QStringList>
#include <QtTest>

namespace zorvane::test {

// Warnings the QML engine prints that point at no fault of ours, each with
// the reason. A message matching one of these does not fail a test.
inline const QStringList &harmlessQmlWarnings()
{
    static const QStringList list{};
    return list;
}

// The QML engine reports runtime faults (a TypeError in a handler, a binding
// loop, a value it cannot assign, an import it cannot find) as warnings and
// carries on, so a dead control would pass unnoticed. Called from each
// interface test's init(), it fails the running test on any such message,
// the message shown in the failure.
inline void failOnQmlWarnings()
{
    QString harmless;
    for (const QString &h : harmlessQmlWarnings())
        harmless += (harmless.isEmpty() ? QString() : QStringLiteral("|")) + QRegularExpression::escape(h);
    const QString faults = QStringLiteral(
        R"((qrc:/|file:/|<Unknown File>|TypeError|ReferenceError|SyntaxError|RangeError|Binding loop|Unable to assign|)"
        R"(is not installed|is not a type|Cannot assign|Cannot read property|is not defined|QQmlComponent|failed to load component))");
    const QString pattern = harmless.isEmpty() ? faults : QStringLiteral("^(?!.*(%1)).*%2").arg(harmless, faults);
    QTest::failOnWarning(QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption));
}

} // namespace zorvane::test
