// The exam's calculator: every key as a student presses it, decimal results,
// left-to-right chaining, repeated =, %, roots, memory, errors and the display
// width; then the keyboard keys the panel takes.
#include "features/exam/session/calculator.h"
#include "features/exam/session/calculator_state.h"

#include <QSignalSpy>
#include <QtTest>

using namespace zorvane;

// Two table-driven tests share one pattern: keys() presses keys by name and keyboard() sends Qt
// key codes with their text, both to a CalculatorState built for the row, so rows cannot affect
// one another. Most of the behaviour is pinned by the tables, where a row gives the whole key
// sequence and the display after its last key.
class TstCalculator : public QObject
{
    Q_OBJECT

private slots:
    // Key names are split at single spaces, so a doubled space would yield an empty name and fail
    // the row. The last column is the memory mark after the final key.
    void keys_data()
    {
        QTest::addColumn<QString>("keys"); // key names, space separated
        QTest::addColumn<QString>("display");
        QTest::addColumn<bool>("memoryHeld");

        // Keying numbers
        QTest::newRow("every digit") << "1 2 3 4 5 6 7 8 9 0" << "1234567890" << false;
        QTest::newRow("leading zeros dropped") << "0 0 0 7" << "7" << false;
        QTest::newRow("zero before the point kept") << "0 0 . 5" << "0.5" << false;
        QTest::newRow("point first") << ". 5" << "0.5" << false;
        QTest::newRow("second point ignored") << "1 . 2 . 3" << "1.23" << false;
        // An entry is shown as it was keyed, so its trailing zero stays. Results drop theirs, as
        // 7.5 × 2 giving "15" shows.
        QTest::newRow("trailing zero shown while keying") << "2 . 5 0" << "2.50" << false;
        QTest::newRow("entry stops at the width") << "1 2 3 4 5 6 7 8 9 0 1 2 3" << "123456789012" << false;
        // Twelve characters are already in place, so the point is refused, and the 5 after it must
        // not slip in as a digit either.
        QTest::newRow("no point after a full entry") << "1 2 3 4 5 6 7 8 9 0 1 2 . 5" << "123456789012" << false;
        QTest::newRow("= with nothing pending") << "5 . =" << "5" << false;

        // Decimal results
        QTest::newRow("0.1 + 0.2") << ". 1 + . 2 =" << "0.3" << false;
        QTest::newRow("0.3 - 0.1") << "0 . 3 - 0 . 1 =" << "0.2" << false;
        QTest::newRow("1.1 × 1.1") << "1 . 1 * 1 . 1 =" << "1.21" << false;
        // The point and the leading zero count towards the twelve characters, which leaves ten
        // decimals here. 10 ÷ 3 fits ten as well, its leading 3 taking the place of the zero.
        QTest::newRow("1 ÷ 3") << "1 / 3 =" << "0.3333333333" << false;
        QTest::newRow("2 ÷ 3 rounds its last digit") << "2 / 3 =" << "0.6666666667" << false;
        QTest::newRow("10 ÷ 3 fills the width") << "1 0 / 3 =" << "3.3333333333" << false;
        QTest::newRow("sign outside the width") << "1 neg / 3 =" << "-0.3333333333" << false;
        // The calculation must go on with more digits than are shown: 0.3333333333 × 3 would give
        // 0.9999999999.
        QTest::newRow("1 ÷ 3 × 3 comes back to 1") << "1 / 3 * 3 =" << "1" << false;
        // The keyed number is exactly what 1 ÷ 3 displays, so the difference consists only of the
        // digits beyond the display. Carrying on from the displayed value would give 0.
        QTest::newRow("digits past the display are kept") << "1 / 3 - . 3 3 3 3 3 3 3 3 3 3 =" << "3.333333e-11" << false;
        QTest::newRow("whole result without a point") << "7 . 5 * 2 =" << "15" << false;

        // Chaining
        QTest::newRow("left to right") << "2 + 3 * 4 =" << "20" << false;
        QTest::newRow("running result at the next operator") << "2 + 3 *" << "5" << false;
        // The + is dropped without being carried out: 6 ÷ 2 is 3, whereas using 6 as its own
        // second number first would give 12 ÷ 2.
        QTest::newRow("second operator replaces the first") << "6 + / 2 =" << "3" << false;
        QTest::newRow("below zero") << "3 - 5 =" << "-2" << false;
        QTest::newRow("a number after = starts afresh") << "2 + 3 = 4 * 2 =" << "8" << false;
        QTest::newRow("an operator after = goes on") << "2 + 3 = * 4 =" << "20" << false;

        // Repeated =
        QTest::newRow("repeat +") << "2 + 3 = = =" << "11" << false;
        // The second number is what repeats: 2 × 3 is 6, then 6 × 3 is 18. Repeating the first
        // would give 12.
        QTest::newRow("repeat × by the second number") << "2 * 3 = =" << "18" << false;
        QTest::newRow("repeat ÷") << "8 1 / 3 = =" << "9" << false;
        QTest::newRow("missing second number is the first") << "5 * =" << "25" << false;
        // The stored "+ 3" is applied to the newly keyed 10, not to the earlier result 5.
        QTest::newRow("repeat on a new number") << "2 + 3 = 1 0 =" << "13" << false;

        // Percent
        QTest::newRow("% after + is a share of the first") << "2 0 0 + 1 0 % =" << "220" << false;
        // After + or - the percentage is taken of the first number and replaces the entry at once:
        // 10 % of 200 is 20, before = is pressed.
        QTest::newRow("% shows the share") << "2 0 0 + 1 0 %" << "20" << false;
        QTest::newRow("% after -") << "2 0 0 - 1 0 % =" << "180" << false;
        // After × or ÷ the entry is simply divided by 100: 50 × 0.1 is 5. Taking a share of the
        // first number, as after +, would give 50 × 5.
        QTest::newRow("% after ×") << "5 0 * 1 0 % =" << "5" << false;
        QTest::newRow("% after ÷") << "5 0 / 1 0 % =" << "500" << false;
        QTest::newRow("% alone") << "5 0 %" << "0.5" << false;

        // Square root
        QTest::newRow("√ of a square") << "8 1 sqrt" << "9" << false;
        QTest::newRow("√2 rounded to the width") << "2 sqrt" << "1.4142135624" << false;
        // The root applies to the second number alone, leaving the addition pending: 3 + 4, not
        // the root of 19.
        QTest::newRow("√ as the second number") << "3 + 1 6 sqrt =" << "7" << false;
        QTest::newRow("√ of a decimal") << "0 . 0 9 sqrt" << "0.3" << false;

        // Sign change
        QTest::newRow("± while keying") << "5 neg" << "-5" << false;
        QTest::newRow("± twice") << "5 neg neg" << "5" << false;
        // Changing the sign must not turn the entry into a finished number, or the 5 would start a
        // new one instead of completing 1.5.
        QTest::newRow("± keeps the entry open") << "1 . neg 5" << "-1.5" << false;
        QTest::newRow("± on a result") << "2 + 3 = neg + 1 =" << "-4" << false;
        QTest::newRow("± before keying") << "neg 5" << "-5" << false;
        // Once an operator is pending, the sign belongs to the number about to be keyed. The next
        // row shows the state in between, a zero with its sign.
        QTest::newRow("± after an operator begins a negative number") << "5 * neg 3 =" << "-15" << false;
        QTest::newRow("± after an operator alone") << "5 + neg" << "-0" << false;

        // Memory
        QTest::newRow("M+ then MR after C") << "5 M+ C MR" << "5" << true;
        QTest::newRow("M+ adds up") << "5 M+ 3 M+ MR" << "8" << true;
        QTest::newRow("M- takes away") << "5 M+ 2 M- MR" << "3" << true;
        QTest::newRow("MC empties") << "5 M+ MC MR" << "0" << false;
        // The mark follows the value and not the use of the keys: memory that returns to zero
        // counts as empty. The display keeps the 5.
        QTest::newRow("memory back at zero") << "5 M+ 5 M-" << "5" << false;
        // M+ first completes the pending 2 × 3 and stores 6, not the 3 that was just keyed.
        QTest::newRow("M+ finishes the calculation") << "2 * 3 M+ C MR" << "6" << true;
        QTest::newRow("MR as the second number") << "4 M+ C 1 0 + MR =" << "14" << true;
        QTest::newRow("a digit after M+ starts a number") << "5 M+ 7" << "7" << true;

        // Errors and recovery
        QTest::newRow("÷ 0") << "5 / 0 =" << "Error" << false;
        QTest::newRow("0 ÷ 0") << "0 / 0 =" << "Error" << false;
        // The division fails when + asks for the running result, and the keys after it must not
        // bring the chain back.
        QTest::newRow("÷ 0 within a chain") << "6 / 0 + 2 =" << "Error" << false;
        QTest::newRow("√ of a negative") << "4 neg sqrt" << "Error" << false;
        // Tries many of the other keys while the error stands. M+ is among them, and the memory
        // must still be empty at the end.
        QTest::newRow("error holds") << "5 / 0 = 7 + 1 = back neg sqrt MR M+ %" << "Error" << false;
        QTest::newRow("C after an error") << "5 / 0 = C" << "0" << false;
        QTest::newRow("keying after C") << "5 / 0 = C 7" << "7" << false;
        // After an error CE drops the pending division as well, so 2 + 2 is a fresh calculation.
        // Without an error it keeps the operator, as in 5 + 3 CE 2 = giving 7.
        QTest::newRow("CE after an error starts afresh") << "5 / 0 = CE 2 + 2 =" << "4" << false;
        QTest::newRow("memory survives an error") << "9 M+ 1 / 0 = C MR" << "9" << true;
        // The entry is 1e11 and each = multiplies by it again, so nine of them reach 1e110. The
        // row named "largest shown" stops one earlier, at 1e99.
        QTest::newRow("too large") << "1 0 0 0 0 0 0 0 0 0 0 0 * = = = = = = = = =" << "Error" << false;

        // Clearing and backspace
        QTest::newRow("CE clears only the entry") << "5 + 3 CE 2 =" << "7" << false;
        QTest::newRow("CE shows zero") << "1 2 CE" << "0" << false;
        QTest::newRow("C clears the calculation") << "5 + 3 C 2 =" << "2" << false;
        QTest::newRow("backspace") << "1 2 3 back" << "12" << false;
        QTest::newRow("backspace to zero") << "7 back" << "0" << false;
        QTest::newRow("backspace through the point") << "1 . 5 back back" << "1" << false;
        // With the digit gone the sign goes too, giving "0" and not the "-0" that the sign key
        // shows after an operator.
        QTest::newRow("backspace drops a lone sign") << "5 neg back" << "0" << false;
        QTest::newRow("backspace leaves a result") << "2 + 3 = back" << "5" << false;
        QTest::newRow("keying after backspace") << "1 2 back 5" << "15" << false;

        // Width and exponent form
        QTest::newRow("rounded to the width") << "1 2 3 4 5 6 / 7 =" << "17636.571429" << false;
        QTest::newRow("widest whole number") << "9 9 9 9 9 9 * 1 0 0 0 0 0 0 =" << "999999000000" << false;
        // 999999999999.5 rounds up to a whole number of thirteen digits, so the choice of exponent
        // form has to consider the rounded value.
        QTest::newRow("rounding past the width") << "9 9 9 9 9 9 9 9 9 9 9 9 + . 5 =" << "1e12" << false;
        // The exponent takes its characters from the same twelve: "e14" uses three, leaving nine
        // for the mantissa, so 1.23456789 is rounded to 1.2345679.
        QTest::newRow("large") << "1 2 3 4 5 6 7 8 9 * 1 0 0 0 0 0 0 =" << "1.2345679e14" << false;
        // The mantissa 9.99999999999 does not fit beside "e14" and rounds to 10, which must become
        // 1 with the exponent raised to 15.
        QTest::newRow("mantissa rounds up to 10") << "9 9 9 9 9 9 9 9 9 9 9 9 * 1 0 0 0 =" << "1e15" << false;
        QTest::newRow("smallest plain") << "1 / 1 0 0 0 0 0 0 =" << "0.000001" << false;
        QTest::newRow("small") << "1 / 3 0 0 0 0 0 0 =" << "3.3333333e-7" << false;
        QTest::newRow("small and negative") << "1 neg / 3 0 0 0 0 0 0 0 0 0 0 0 =" << "-3.333333e-12" << false;
        QTest::newRow("largest shown") << "1 0 0 0 0 0 0 0 0 0 0 0 * = = = = = = = =" << "1e99" << false;
        // Starts from 1e-10, so nine presses of = reach 1e-100, which becomes a plain zero and not
        // an error. Eight presses give 1e-90, which is still shown.
        QTest::newRow("tiny becomes zero") << ". 0 0 0 0 0 0 0 0 0 1 * = = = = = = = = =" << "0" << false;
        QTest::newRow("tiny but shown") << ". 0 0 0 0 0 0 0 0 0 1 * = = = = = = = =" << "1e-90" << false;
    }

    // Every step: the display fits its width and a change of it or of the memory
    // mark is signalled once, so the panel's bindings follow.
    void keys()
    {
        QFETCH(QString, keys);
        QFETCH(QString, display);
        QFETCH(bool, memoryHeld);

        CalculatorState state;
        QSignalSpy displaySpy(&state, &CalculatorState::displayChanged);
        QSignalSpy memorySpy(&state, &CalculatorState::memoryHeldChanged);
        QCOMPARE(state.display(), QStringLiteral("0"));
        for (const QString &key : keys.split(QLatin1Char(' '))) {
            // Stops at a misspelt name in the table, which would otherwise look like a key that
            // has no effect.
            QVERIFY2(Calculator::keyNamed(key), qPrintable(key));
            const QString before = state.display();
            const bool memoryBefore = state.memoryHeld();
            const qsizetype displaySignals = displaySpy.size();
            const qsizetype memorySignals = memorySpy.size();
            state.press(key);
            // Counted around each single press, so a missing signal and a surplus one both fail at
            // the key that caused it. Pressing 0 on a display of "0" must add none.
            QCOMPARE(displaySpy.size(), displaySignals + (state.display() != before ? 1 : 0));
            QCOMPARE(memorySpy.size(), memorySignals + (state.memoryHeld() != memoryBefore ? 1 : 0));
            QString digits = state.display();
            // The minus sign is allowed on top of the width, so "-0.3333333333" passes with
            // thirteen characters.
            if (digits.startsWith(QLatin1Char('-')))
                digits.remove(0, 1);
            QVERIFY2(digits.size() <= Calculator::kWidth, qPrintable(state.display()));
        }
        QCOMPARE(state.display(), display);
        QCOMPARE(state.memoryHeld(), memoryHeld);
    }

    // An unknown name is reported by a false return and leaves the entry as it was.
    void unknownKeyName()
    {
        Calculator calculator;
        calculator.press(QStringLiteral("7"));
        QVERIFY(!calculator.press(QStringLiteral("x")));
        QVERIFY(!calculator.press(QStringLiteral("")));
        QCOMPARE(calculator.display(), QStringLiteral("7"));
    }

    // The two lists run in parallel, one code and one text per key press. A row has a single
    // "used" flag, so keys that are taken and keys that are refused cannot share a row.
    void keyboard_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("display");
        QTest::addColumn<bool>("used"); // for every key of the row

        QTest::newRow("digits, + and Return")
            << QList<int>{Qt::Key_1, Qt::Key_Plus, Qt::Key_2, Qt::Key_Return} << QStringList{"1", "+", "2", "\r"} << "3"
            << true;
        QTest::newRow("keypad operators and Enter")
            << QList<int>{Qt::Key_8, Qt::Key_Asterisk, Qt::Key_3, Qt::Key_Minus, Qt::Key_4, Qt::Key_Slash, Qt::Key_2,
                          Qt::Key_Enter}
            << QStringList{"8", "*", "3", "-", "4", "/", "2", "\r"} << "10" << true;
        QTest::newRow("=") << QList<int>{Qt::Key_9, Qt::Key_Slash, Qt::Key_3, Qt::Key_Equal}
                           << QStringList{"9", "/", "3", "="} << "3" << true;
        QTest::newRow("comma and period are the point")
            << QList<int>{Qt::Key_1, Qt::Key_Comma, Qt::Key_5, Qt::Key_Plus, Qt::Key_Period, Qt::Key_5, Qt::Key_Equal}
            << QStringList{"1", ",", "5", "+", ".", "5", "="} << "2" << true;
        QTest::newRow("%") << QList<int>{Qt::Key_2, Qt::Key_0, Qt::Key_0, Qt::Key_Plus, Qt::Key_1, Qt::Key_0,
                                         Qt::Key_Percent, Qt::Key_Return}
                           << QStringList{"2", "0", "0", "+", "1", "0", "%", "\r"} << "220" << true;
        QTest::newRow("Backspace") << QList<int>{Qt::Key_4, Qt::Key_2, Qt::Key_Backspace}
                                   << QStringList{"4", "2", "\b"} << "4" << true;
        // Escape drops the pending "4 +", so Return leaves 3. Delete in the next row clears only
        // the 2, and 4 + 3 gives 7.
        QTest::newRow("Escape clears all")
            << QList<int>{Qt::Key_4, Qt::Key_Plus, Qt::Key_2, Qt::Key_Escape, Qt::Key_3, Qt::Key_Return}
            << QStringList{"4", "+", "2", "\x1b", "3", "\r"} << "3" << true;
        QTest::newRow("Delete clears the entry")
            << QList<int>{Qt::Key_4, Qt::Key_Plus, Qt::Key_2, Qt::Key_Delete, Qt::Key_3, Qt::Key_Return}
            << QStringList{"4", "+", "2", "\x7f", "3", "\r"} << "7" << true;
        // The codes for × and ÷ are unknown here, so the text alone can identify them: 5 × 4 is
        // 20, and 20 ÷ 8 is 2.5.
        QTest::newRow("signs by their text") << QList<int>{Qt::Key_5, Qt::Key_unknown, Qt::Key_4, Qt::Key_unknown, Qt::Key_8, Qt::Key_Return}
                                             << QStringList{"5", "×", "4", "÷", "8", "\r"} << "2.5" << true;
        // The letter x must not be taken for ×. A false return tells the caller that the key was
        // not used.
        QTest::newRow("letters") << QList<int>{Qt::Key_A, Qt::Key_X, Qt::Key_N} << QStringList{"a", "x", "n"} << "0"
                                 << false;
        QTest::newRow("arrows and space") << QList<int>{Qt::Key_Left, Qt::Key_Right, Qt::Key_Space}
                                          << QStringList{"", "", " "} << "0" << false;
    }
    void keyboard()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QStringList, texts);
        QFETCH(QString, display);
        QFETCH(bool, used);
        // The loop indexes both lists by the length of the first, so a row with too few texts has
        // to fail here.
        QCOMPARE(keys.size(), texts.size());

        CalculatorState state;
        for (qsizetype i = 0; i < keys.size(); ++i)
            QCOMPARE(state.handleKey(keys[i], texts[i]), used);
        QCOMPARE(state.display(), display);
    }
};

// No window is opened, so the test runs without a GUI application. The include after it brings in
// the meta-object code that Q_OBJECT needs for a class defined in a source file.
QTEST_GUILESS_MAIN(TstCalculator)
#include "tst_calculator.moc"
