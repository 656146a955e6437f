/*
 * Puts a Calculator behind the exam's calculator panel and turns keyboard events into its key
 * names. Panel buttons call press() directly; the keyboard comes in through handleKey(), which
 * asks keyNameFor() for a name and passes it to the same press(). The view hears only of values
 * that changed.
 */
#include "calculator_state.h"

namespace zorvane {

CalculatorState::CalculatorState(QObject *parent) : QObject(parent) {}

void CalculatorState::press(const QString &key)
{
    // Both values are read before the key goes in, as press() alters the calculator in place and
    // the comparison below needs the old state.
    const QString display = m_calculator.display();
    const bool memoryHeld = m_calculator.memoryHeld();
    if (!m_calculator.press(key))
        return;
    if (m_calculator.display() != display)
        emit displayChanged();
    if (m_calculator.memoryHeld() != memoryHeld)
        emit memoryHeldChanged();
}

QString CalculatorState::keyNameFor(int key, const QString &text)
{
    // The key code is tried before the text, so Key_7 gives '0' + 7, "7".
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return QString(QChar(u'0' + (key - Qt::Key_0)));
    switch (key) {
    case Qt::Key_Period:
    case Qt::Key_Comma: return QStringLiteral(".");
    case Qt::Key_Plus: return QStringLiteral("+");
    case Qt::Key_Minus: return QStringLiteral("-");
    case Qt::Key_Asterisk: return QStringLiteral("*");
    case Qt::Key_Slash: return QStringLiteral("/");
    case Qt::Key_Equal:
    case Qt::Key_Return:
    case Qt::Key_Enter: return QStringLiteral("=");
    case Qt::Key_Percent: return QStringLiteral("%");
    case Qt::Key_Backspace: return QStringLiteral("back");
    case Qt::Key_Escape: return QStringLiteral("C");
    case Qt::Key_Delete: return QStringLiteral("CE");
    default: break;
    }
    // Some layouts give these characters under key codes of their own.
    if (text.size() == 1) {
        const QChar c = text.front();
        if (c == u'×')
            return QStringLiteral("*");
        if (c == u'÷')
            return QStringLiteral("/");
        if (c == u',')
            return QStringLiteral(".");
        if (QStringLiteral("0123456789.+-*/=%").contains(c))
            return QString(c);
    }
    return {};
}

bool CalculatorState::handleKey(int key, const QString &text)
{
    // An empty name means the key is not the calculator's, and false leaves it to the exam.
    const QString name = keyNameFor(key, text);
    if (name.isEmpty())
        return false;
    press(name);
    return true;
}

} // namespace zorvane
