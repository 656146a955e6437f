#pragma once

#include "features/exam/session/calculator.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace zorvane {

// The calculator panel beside the exam: the keys of its buttons and of the
// keyboard go to one Calculator, whose display and memory mark it shows.
class CalculatorState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString display READ display NOTIFY displayChanged)
    Q_PROPERTY(bool memoryHeld READ memoryHeld NOTIFY memoryHeldChanged)

public:
    explicit CalculatorState(QObject *parent = nullptr);

    QString display() const { return m_calculator.display(); }
    bool memoryHeld() const { return m_calculator.memoryHeld(); }

    // A key by its name in Calculator::keyNamed; other names do nothing.
    Q_INVOKABLE void press(const QString &key);
    // A key pressed while the panel has focus: digits, + - * / = and Enter,
    // % , . and comma as the point, Backspace, Escape for C and Delete for CE.
    // Gives whether it was a calculator key, so others reach the exam.
    Q_INVOKABLE bool handleKey(int key, const QString &text);

    // The key name a keyboard key stands for; empty for none.
    static QString keyNameFor(int key, const QString &text);

signals:
    void displayChanged();
    void memoryHeldChanged();

private:
    Calculator m_calculator;
};

} // namespace zorvane
