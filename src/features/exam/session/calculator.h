#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace zorvane {

// The basic calculator a CBT centre allows beside the questions. It keys like a
// pocket calculator and counts in decimal, so 0.1 + 0.2 is 0.3:
//  - Operators act left to right as they are keyed: 2 + 3 × 4 = gives 20.
//  - = again repeats the last operator with its second number: 2 + 3 = = gives 8.
//  - % after + or − is that share of the first number (200 + 10 % = gives 220);
//    otherwise it takes hundredths (50 × 10 % = gives 5).
//  - The display has kWidth places for digits and the point, with a minus sign in
//    front of them. A result is rounded half away from zero to fit. One below
//    0.000001, or that needs more than kWidth digits before the point, takes the
//    exponent form in the same places: 1.2345679e15, 3.3333333e-7. Between keys
//    a result keeps 30 significant digits, so 1 ÷ 3 × 3 = gives 1.
//  - ± changes the sign of the number shown; after an operator it begins a
//    negative number instead, so 5 × ± 3 = gives −15.
//  - Division by zero, the square root of a negative number and results from
//    1e100 up show "Error"; results under 1e-99 become 0. Until C or CE, each of
//    which starts afresh, no other key acts. The memory is kept through errors
//    and C.
//  - M+ and M− first finish a pending calculation, as = does, then add or
//    subtract the result; memoryHeld() is true while the memory is not zero.
class Calculator
{
public:
    enum class Key {
        Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
        Point, Add, Subtract, Multiply, Divide, Equals, Percent, SquareRoot, ChangeSign,
        MemoryClear, MemoryRecall, MemoryAdd, MemorySubtract, Clear, ClearEntry, Backspace,
    };

    static constexpr int kWidth = 12;

    // A number of the form digits × 10^exponent, exact for sums, differences and
    // products; quotients and roots are rounded to the significant digits asked.
    class Decimal
    {
    public:
        Decimal() = default;
        // Digits with at most one point and an optional leading minus: "-12.50".
        static Decimal fromText(const QString &text);
        static std::optional<Decimal> quotient(const Decimal &a, const Decimal &b, int digits);
        static Decimal squareRoot(const Decimal &a, int digits); // a must not be negative

        bool isZero() const { return m_digits.empty(); }
        bool isNegative() const { return m_negative; }
        // The power of ten of the leading digit: 2 for 345, -3 for 0.00123.
        int magnitude() const { return int(m_digits.size()) - 1 + m_exponent; }
        Decimal negated() const;
        Decimal timesPowerOfTen(int power) const;
        Decimal roundedToPlaces(int places) const;
        Decimal roundedToDigits(int digits) const;
        // Without an exponent or trailing zeros: "-0.025", "1200".
        QString toPlainString() const;

        friend Decimal operator+(const Decimal &a, const Decimal &b);
        friend Decimal operator-(const Decimal &a, const Decimal &b) { return a + b.negated(); }
        friend Decimal operator*(const Decimal &a, const Decimal &b);
        friend bool operator==(const Decimal &a, const Decimal &b) = default;

    private:
        Decimal roundedAt(int exponent) const;
        void normalize();

        bool m_negative = false;
        std::vector<int> m_digits; // least significant first, none of the ends zero
        int m_exponent = 0;
    };

    // "0"-"9", ".", "+", "-", "*", "/", "=", "%", "sqrt", "neg", "MC", "MR", "M+",
    // "M-", "C", "CE" and "back".
    static std::optional<Key> keyNamed(const QString &name);

    void press(Key key);
    // False for a name that is no key; nothing changes then.
    bool press(const QString &name);

    QString display() const;
    bool memoryHeld() const { return !m_memory.isZero(); }
    bool hasError() const { return m_error; }

    // The number in the display's form: rounded to kWidth places, or in exponent form.
    static QString format(const Decimal &value);

private:
    enum class Op { None, Add, Subtract, Multiply, Divide };

    void typeDigit(int digit);
    void typePoint();
    void chooseOperator(Op op);
    void equals();
    void percent();
    void squareRoot();
    void changeSign();
    void backspace();
    void clearEntry();
    void clearAll();
    void addToMemory(bool subtract);

    Decimal current() const;
    std::optional<Decimal> apply(const Decimal &a, Op op, const Decimal &b) const;
    // Shows the value as a finished number, or Error when there is none.
    void show(const std::optional<Decimal> &value);
    void startEntry();

    Decimal m_shown;
    // While a number is being keyed, its digits and point as typed.
    QString m_entry;
    bool m_entryNegative = false;
    bool m_typing = false;
    // The shown number was keyed or produced since the last operator, so the
    // pending operation takes it as its second number.
    bool m_operandReady = false;
    Decimal m_accumulator;
    Op m_pending = Op::None;
    Op m_repeatOp = Op::None;
    Decimal m_repeatOperand;
    bool m_error = false;
    Decimal m_memory;
};

} // namespace zorvane
