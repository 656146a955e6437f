/*
 * Runs a pocket calculator on decimal arithmetic. The helpers at the top work on lists of digits,
 * Decimal adds a sign and a power of ten to them, and the key handling is built on Decimal. A key
 * press goes to its handler; those that compute read their number with current and hand the result
 * to show. The handlers share the typed entry, the shown number, the pending operator with its
 * first number, and the error flag. The number must be read before show runs, because show
 * discards the typed text.
 */
#include "calculator.h"

#include <QHash>
#include <algorithm>

namespace zorvane {

namespace {

// Significant digits a result keeps between keys. Well past the display, so
// 1 ÷ 3 × 3 = comes back to 1 and rounding shows only at the last place shown.
constexpr int kPrecision = 30;
// Results from 10^kOverflow up are an error; those under 10^kUnderflow are zero.
constexpr int kOverflow = 100;
// With these two limits the magnitude of a settled result stays from -99 to 99, so the exponent
// part of the display needs at most four places, as in e-99.
constexpr int kUnderflow = -99;
// Below this power of ten a result takes the exponent form.
constexpr int kSmallestPlain = -6;

// Unsigned whole numbers as decimal digits, least significant first, with no
// leading zero; zero is empty.
using Digits = std::vector<int>;

// Comparison goes by length first, so a leftover leading zero would make a number look larger than
// it is.
void trim(Digits &a)
{
    while (!a.empty() && a.back() == 0)
        a.pop_back();
}

int compare(const Digits &a, const Digits &b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

// Multiplies by 10^places by putting zeros at the low end. Zero is returned as it is, since
// padding it would break the rule that zero is empty.
Digits shifted(const Digits &a, int places)
{
    if (a.empty() || places <= 0)
        return a;
    Digits r(size_t(places), 0);
    r.insert(r.end(), a.begin(), a.end());
    return r;
}

Digits sum(const Digits &a, const Digits &b)
{
    Digits r;
    int carry = 0;
    // The loop runs on while a carry is left, so 99 + 1 gains a third digit.
    for (size_t i = 0; i < std::max(a.size(), b.size()) || carry; ++i) {
        const int d = carry + (i < a.size() ? a[i] : 0) + (i < b.size() ? b[i] : 0);
        r.push_back(d % 10);
        carry = d / 10;
    }
    return r;
}

// Borrows from the next digit where needed: 100 - 1 leaves 9, 9, 0 from the low end, and the trim
// makes it 99. With a smaller than b a borrow would be left over and the result wrong.
Digits difference(const Digits &a, const Digits &b) // a >= b
{
    Digits r = a;
    int borrow = 0;
    for (size_t i = 0; i < r.size(); ++i) {
        int d = r[i] - borrow - (i < b.size() ? b[i] : 0);
        borrow = d < 0;
        r[i] = d + (borrow ? 10 : 0);
    }
    trim(r);
    return r;
}

Digits product(const Digits &a, const Digits &b)
{
    if (a.empty() || b.empty())
        return {};
    Digits r(a.size() + b.size(), 0);
    for (size_t i = 0; i < a.size(); ++i) {
        int carry = 0;
        // The inner loop goes past the end of b to place the last carry. Each step is at most 9 +
        // 9 + 81 = 99, so the carry stays one digit.
        for (size_t j = 0; j < b.size() || carry; ++j) {
            const int d = r[i + j] + carry + (j < b.size() ? a[i] * b[j] : 0);
            r[i + j] = d % 10;
            carry = d / 10;
        }
    }
    trim(r);
    return r;
}

// Long division from the leading digit down. The remainder is below b before a digit is brought
// in, so at most nine subtractions follow and each step yields one digit. A zero b would never end
// the inner loop.
Digits quotientOf(const Digits &a, const Digits &b) // rounded down; b not zero
{
    Digits q(a.size(), 0);
    Digits remainder;
    for (size_t i = a.size(); i-- > 0;) {
        remainder.insert(remainder.begin(), a[i]);
        // A zero brought into an empty remainder would count as a digit in compare, so it is
        // removed.
        trim(remainder);
        int d = 0;
        while (compare(remainder, b) >= 0) {
            remainder = difference(remainder, b);
            ++d;
        }
        q[i] = d;
    }
    trim(q);
    return q;
}

// Halves from the leading digit down, passing an odd digit's remainder on as ten: 15 gives 0, then
// 15 / 2 = 7. The last remainder is dropped, which rounds down.
Digits half(const Digits &a)
{
    Digits r(a.size(), 0);
    int carry = 0;
    for (size_t i = a.size(); i-- > 0;) {
        const int d = carry * 10 + a[i];
        r[i] = d / 2;
        carry = d % 2;
    }
    trim(r);
    return r;
}

// The whole part of the square root, by Newton's method from above.
Digits wholeSquareRoot(const Digits &n)
{
    if (n.empty())
        return {};
    // The start is a power of ten above the root, and the steps fall from there until one no
    // longer gets smaller. For 17 they go 10, 5, 4, and the next 4 ends the loop.
    Digits x = shifted(Digits{1}, int(n.size() + 1) / 2);
    for (;;) {
        Digits next = half(sum(x, quotientOf(n, x)));
        if (compare(next, x) >= 0)
            return x;
        x = std::move(next);
    }
}

// The end of a result: rounded to the digits kept, an error when too large.
std::optional<Calculator::Decimal> settled(const Calculator::Decimal &value)
{
    // Rounding comes before the range checks, so a value that rounds up to 10^100 is an error too.
    const Calculator::Decimal r = value.roundedToDigits(kPrecision);
    if (r.isZero())
        return r;
    if (r.magnitude() >= kOverflow)
        return std::nullopt;
    if (r.magnitude() < kUnderflow)
        return Calculator::Decimal();
    return r;
}

} // namespace

// Collects the digits and counts those after the point; places stays -1 until a point is seen.
// "-12.50" becomes the digits 1250 with exponent -2, which normalize reduces to 125 with exponent
// -1.
Calculator::Decimal Calculator::Decimal::fromText(const QString &text)
{
    Decimal r;
    int places = -1;
    for (const QChar c : text) {
        if (c == QLatin1Char('-')) {
            r.m_negative = true;
        } else if (c == QLatin1Char('.')) {
            places = 0;
        } else if (c.isDigit()) {
            r.m_digits.insert(r.m_digits.begin(), c.digitValue());
            if (places >= 0)
                ++places;
        }
    }
    r.m_exponent = -std::max(places, 0);
    r.normalize();
    return r;
}

// Gives each value a single form, which the defaulted == depends on: no zeros at either end, and
// zero as empty digits, no minus and exponent 0. Low zeros move into the exponent, so 1200 is held
// as 12 with exponent 2. Code that sets the fields directly has to call this before handing the
// value on.
void Calculator::Decimal::normalize()
{
    trim(m_digits);
    const auto firstNonZero = std::find_if(m_digits.begin(), m_digits.end(), [](int d) { return d != 0; });
    m_exponent += int(firstNonZero - m_digits.begin());
    m_digits.erase(m_digits.begin(), firstNonZero);
    if (m_digits.empty()) {
        m_negative = false;
        m_exponent = 0;
    }
}

Calculator::Decimal Calculator::Decimal::negated() const
{
    Decimal r = *this;
    // Zero keeps no minus sign, so it still equals a default Decimal.
    r.m_negative = !isZero() && !m_negative;
    return r;
}

Calculator::Decimal Calculator::Decimal::timesPowerOfTen(int power) const
{
    Decimal r = *this;
    if (!isZero())
        r.m_exponent += power;
    return r;
}

// Half away from zero at 10^exponent: the first digit dropped decides.
Calculator::Decimal Calculator::Decimal::roundedAt(int exponent) const
{
    if (isZero() || m_exponent >= exponent)
        return *this;
    const int dropped = exponent - m_exponent;
    Decimal r;
    r.m_negative = m_negative;
    r.m_exponent = exponent;
    // When more digits are dropped than exist, the result is zero: 0.004 to one place. When
    // exactly all are dropped, the leading digit can still round up to one unit: 0.06 to one place
    // gives 0.1.
    if (dropped <= int(m_digits.size())) {
        r.m_digits.assign(m_digits.begin() + dropped, m_digits.end());
        if (m_digits[size_t(dropped - 1)] >= 5)
            r.m_digits = sum(r.m_digits, Digits{1});
    }
    r.normalize();
    return r;
}

Calculator::Decimal Calculator::Decimal::roundedToPlaces(int places) const
{
    return roundedAt(-places);
}

Calculator::Decimal Calculator::Decimal::roundedToDigits(int digits) const
{
    if (int(m_digits.size()) <= digits)
        return *this;
    // The lowest digit kept sits this many powers of ten up: 12345 to three digits rounds at 10^2
    // and gives 12300.
    return roundedAt(m_exponent + int(m_digits.size()) - digits);
}

QString Calculator::Decimal::toPlainString() const
{
    if (isZero())
        return QStringLiteral("0");
    QString digits;
    for (auto it = m_digits.rbegin(); it != m_digits.rend(); ++it)
        digits.append(QChar(u'0' + *it));
    if (m_exponent >= 0) {
        digits.append(QString(m_exponent, QLatin1Char('0')));
    } else {
        const int places = -m_exponent;
        // Zeros go in front until one digit is left before the point: 25 with exponent -3 becomes
        // 0025, then 0.025.
        if (digits.size() <= places)
            digits.prepend(QString(places - digits.size() + 1, QLatin1Char('0')));
        digits.insert(digits.size() - places, QLatin1Char('.'));
    }
    return m_negative ? QLatin1Char('-') + digits : digits;
}

Calculator::Decimal operator+(const Calculator::Decimal &a, const Calculator::Decimal &b)
{
    if (a.isZero())
        return b;
    if (b.isZero())
        return a;
    // Both numbers are brought to the lower exponent so their digits line up: 1.5 + 0.25 is added
    // as 150 + 25 with exponent -2. Nothing is rounded here.
    const int exponent = std::min(a.m_exponent, b.m_exponent);
    const Digits x = shifted(a.m_digits, a.m_exponent - exponent);
    const Digits y = shifted(b.m_digits, b.m_exponent - exponent);
    Calculator::Decimal r;
    r.m_exponent = exponent;
    if (a.m_negative == b.m_negative) {
        r.m_digits = sum(x, y);
        r.m_negative = a.m_negative;
    } else if (compare(x, y) >= 0) {
        r.m_digits = difference(x, y);
        r.m_negative = a.m_negative;
    } else {
        r.m_digits = difference(y, x);
        r.m_negative = b.m_negative;
    }
    // Equal numbers of opposite sign leave no digits, and this clears the sign and exponent left
    // over from the operands.
    r.normalize();
    return r;
}

Calculator::Decimal operator*(const Calculator::Decimal &a, const Calculator::Decimal &b)
{
    Calculator::Decimal r;
    r.m_digits = product(a.m_digits, b.m_digits);
    r.m_exponent = a.m_exponent + b.m_exponent;
    r.m_negative = a.m_negative != b.m_negative;
    r.normalize();
    return r;
}

// The quotient is taken to two digits past those kept: its digits are exact,
// as the division rounds down, and the first one dropped decides the rounding.
std::optional<Calculator::Decimal> Calculator::Decimal::quotient(const Decimal &a, const Decimal &b, int digits)
{
    if (b.isZero())
        return std::nullopt;
    // The dividend is padded until the quotient has at least digits + 2 digits. For 1 ÷ 3 at 30
    // digits the scale is 32, which gives 32 threes with exponent -32. A dividend that is already
    // long enough gets no padding.
    const int scale = std::max(0, digits + 2 + int(b.m_digits.size()) - int(a.m_digits.size()));
    Decimal r;
    r.m_digits = quotientOf(shifted(a.m_digits, scale), b.m_digits);
    r.m_exponent = a.m_exponent - b.m_exponent - scale;
    r.m_negative = a.m_negative != b.m_negative;
    r.normalize();
    return r.roundedToDigits(digits);
}

// The sign of a is not looked at, so a caller has to sort out negative numbers first.
Calculator::Decimal Calculator::Decimal::squareRoot(const Decimal &a, int digits)
{
    if (a.isZero())
        return a;
    // The whole number under the root gets an even power of ten and enough
    // digits for a root two digits longer than those kept.
    int scale = std::max(0, 2 * (digits + 2) - int(a.m_digits.size()));
    // The exponent is halved below, so it must be even. A negative odd number has remainder -1,
    // hence the test against 0. For 2 at 30 digits the scale goes from 63 to 64, and the root's
    // exponent is -32.
    if ((a.m_exponent - scale) % 2 != 0)
        ++scale;
    Decimal r;
    r.m_digits = wholeSquareRoot(shifted(a.m_digits, scale));
    r.m_exponent = (a.m_exponent - scale) / 2;
    r.normalize();
    return r.roundedToDigits(digits);
}

std::optional<Calculator::Key> Calculator::keyNamed(const QString &name)
{
    static const QHash<QString, Key> keys{
        {QStringLiteral("0"), Key::Digit0},       {QStringLiteral("1"), Key::Digit1},
        {QStringLiteral("2"), Key::Digit2},       {QStringLiteral("3"), Key::Digit3},
        {QStringLiteral("4"), Key::Digit4},       {QStringLiteral("5"), Key::Digit5},
        {QStringLiteral("6"), Key::Digit6},       {QStringLiteral("7"), Key::Digit7},
        {QStringLiteral("8"), Key::Digit8},       {QStringLiteral("9"), Key::Digit9},
        {QStringLiteral("."), Key::Point},        {QStringLiteral("+"), Key::Add},
        {QStringLiteral("-"), Key::Subtract},     {QStringLiteral("*"), Key::Multiply},
        {QStringLiteral("/"), Key::Divide},       {QStringLiteral("="), Key::Equals},
        {QStringLiteral("%"), Key::Percent},      {QStringLiteral("sqrt"), Key::SquareRoot},
        {QStringLiteral("neg"), Key::ChangeSign}, {QStringLiteral("MC"), Key::MemoryClear},
        {QStringLiteral("MR"), Key::MemoryRecall}, {QStringLiteral("M+"), Key::MemoryAdd},
        {QStringLiteral("M-"), Key::MemorySubtract}, {QStringLiteral("C"), Key::Clear},
        {QStringLiteral("CE"), Key::ClearEntry},  {QStringLiteral("back"), Key::Backspace},
    };
    // Names must match exactly, including case.
    const auto it = keys.constFind(name);
    if (it == keys.constEnd())
        return std::nullopt;
    return *it;
}

bool Calculator::press(const QString &name)
{
    const std::optional<Key> key = keyNamed(name);
    if (!key)
        return false;
    press(*key);
    return true;
}

void Calculator::press(Key key)
{
    // An error blocks each key but C and CE, and here CE clears the whole calculation instead of
    // just the entry.
    if (m_error) {
        if (key == Key::Clear || key == Key::ClearEntry)
            clearAll();
        return;
    }
    switch (key) {
    case Key::Point: typePoint(); break;
    case Key::Add: chooseOperator(Op::Add); break;
    case Key::Subtract: chooseOperator(Op::Subtract); break;
    case Key::Multiply: chooseOperator(Op::Multiply); break;
    case Key::Divide: chooseOperator(Op::Divide); break;
    case Key::Equals: equals(); break;
    case Key::Percent: percent(); break;
    case Key::SquareRoot: squareRoot(); break;
    case Key::ChangeSign: changeSign(); break;
    case Key::MemoryClear: m_memory = Decimal(); break;
    case Key::MemoryRecall:
        // The recalled value replaces an entry being typed and counts as the second number, so 5 +
        // MR = adds the memory.
        m_shown = m_memory;
        m_typing = false;
        m_operandReady = true;
        break;
    case Key::MemoryAdd: addToMemory(false); break;
    case Key::MemorySubtract: addToMemory(true); break;
    case Key::Clear: clearAll(); break;
    case Key::ClearEntry: clearEntry(); break;
    case Key::Backspace: backspace(); break;
    // Digits are worked out from their place in the enum, so Digit0 to Digit9 must stay in a row,
    // and a new key without a case of its own would land here as a digit.
    default: typeDigit(int(key) - int(Key::Digit0)); break;
    }
}

QString Calculator::display() const
{
    if (m_error)
        return QStringLiteral("Error");
    // An entry is shown as typed, so 0.50 keeps its last zero until a handler finishes the number.
    if (m_typing)
        return m_entryNegative ? QLatin1Char('-') + m_entry : m_entry;
    return format(m_shown);
}

QString Calculator::format(const Decimal &value)
{
    if (value.isZero())
        return QStringLiteral("0");
    if (value.magnitude() >= kSmallestPlain) {
        // A number below 1 still needs the zero before the point, hence at least one whole digit.
        // One third then has 12 - 1 - 1 = 10 places after the point, and the zero and the point
        // fill the rest.
        const int wholeDigits = std::max(1, value.magnitude() + 1);
        if (wholeDigits <= kWidth) {
            const Decimal plain = value.roundedToPlaces(std::max(0, kWidth - wholeDigits - 1));
            // Rounding up can add a digit before the point: 999999999999.5.
            if (plain.magnitude() < kWidth)
                return plain.toPlainString();
        }
    }
    int exponent = value.magnitude();
    for (;;) {
        const QString suffix = QLatin1Char('e') + QString::number(exponent);
        // The two places taken off are for the mantissa's first digit and its point: with e15 that
        // leaves 12 - 3 - 2 = 7 decimals, as in 1.2345679e15.
        const Decimal mantissa = value.timesPowerOfTen(-exponent).roundedToPlaces(kWidth - int(suffix.size()) - 2);
        // 9.99999999e14 rounds to 10: the exponent goes up one.
        if (mantissa.magnitude() > 0) {
            ++exponent;
            continue;
        }
        return mantissa.toPlainString() + suffix;
    }
}

Calculator::Decimal Calculator::current() const
{
    if (m_typing)
        return Decimal::fromText(m_entryNegative ? QLatin1Char('-') + m_entry : m_entry);
    return m_shown;
}

// Returns nothing for a division by zero or an overflow, which show turns into the error state.
std::optional<Calculator::Decimal> Calculator::apply(const Decimal &a, Op op, const Decimal &b) const
{
    switch (op) {
    case Op::Add: return settled(a + b);
    case Op::Subtract: return settled(a - b);
    case Op::Multiply: return settled(a * b);
    case Op::Divide: {
        const std::optional<Decimal> q = Decimal::quotient(a, b, kPrecision);
        return q ? settled(*q) : std::nullopt;
    }
    case Op::None: break;
    }
    return settled(b);
}

// Ends the entry in either case, so the next digit starts a new number.
void Calculator::show(const std::optional<Decimal> &value)
{
    m_typing = false;
    m_entry.clear();
    m_entryNegative = false;
    if (value)
        m_shown = *value;
    else
        m_error = true;
}

// Does nothing in the middle of an entry, so each typing key can call it first. A new entry begins
// as "0" and counts as the second number of a pending operation.
void Calculator::startEntry()
{
    if (m_typing)
        return;
    m_typing = true;
    m_entry = QStringLiteral("0");
    m_entryNegative = false;
    m_operandReady = true;
}

void Calculator::typeDigit(int digit)
{
    startEntry();
    const QChar c(u'0' + digit);
    // A lone zero is replaced, so 0 0 7 reads 7, while "0." is kept and grows. Once the entry
    // fills the display, further digits are ignored; the minus sign is held apart and takes no
    // place.
    if (m_entry == QStringLiteral("0"))
        m_entry = c;
    else if (m_entry.size() < kWidth)
        m_entry.append(c);
}

void Calculator::typePoint()
{
    startEntry();
    if (!m_entry.contains(QLatin1Char('.')) && m_entry.size() < kWidth)
        m_entry.append(QLatin1Char('.'));
}

// Works from left to right. In 2 + 3 × 4 the + stores 2, the × first works out 2 + 3 and stores 5,
// and the 4 is then multiplied with that 5.
void Calculator::chooseOperator(Op op)
{
    if (m_pending == Op::None) {
        m_accumulator = current();
        show(m_accumulator);
    } else if (m_operandReady) {
        const std::optional<Decimal> result = apply(m_accumulator, m_pending, current());
        show(result);
        // The display is in error now, and just C or CE goes on from here, resetting the operator
        // too.
        if (!result)
            return;
        m_accumulator = *result;
    }
    // With no number keyed since the last operator, the new one replaces it.
    m_pending = op;
    m_operandReady = false;
}

void Calculator::equals()
{
    std::optional<Decimal> result;
    if (m_pending != Op::None) {
        // "5 × =" squares: the missing second number is the first.
        const Decimal operand = m_operandReady ? current() : m_accumulator;
        result = apply(m_accumulator, m_pending, operand);
        // Operator and second number are kept for the next =. After 2 + 3 = each further = adds 3,
        // and typing 7 and then = gives 10.
        m_repeatOp = m_pending;
        m_repeatOperand = operand;
        m_pending = Op::None;
    } else if (m_repeatOp != Op::None) {
        result = apply(current(), m_repeatOp, m_repeatOperand);
    } else {
        result = current();
    }
    show(result);
    m_operandReady = false;
}

// Leaves the pending operator in place, so its = still follows: in 200 + 10 % the 10 becomes 200 ×
// 10 / 100 = 20, and = gives 220. After × or ÷ the 10 becomes 0.1.
void Calculator::percent()
{
    const Decimal value = current();
    const bool shareOfFirst = m_pending == Op::Add || m_pending == Op::Subtract;
    show(settled((shareOfFirst ? m_accumulator * value : value).timesPowerOfTen(-2)));
    m_operandReady = true;
}

void Calculator::squareRoot()
{
    const Decimal value = current();
    // Acts on the shown number alone and leaves a pending operator waiting: 5 + 9 sqrt = gives 8.
    show(value.isNegative() ? std::nullopt : settled(Decimal::squareRoot(value, kPrecision)));
    m_operandReady = true;
}

void Calculator::changeSign()
{
    // Where a new number is awaited, after an operator or on a bare zero, ±
    // begins a negative one: 5 × ± 3 = is −15.
    const bool awaitingNumber = m_pending != Op::None && !m_operandReady;
    if (!m_typing && (awaitingNumber || m_shown.isZero()))
        startEntry();
    // In an entry just the sign flag flips, so the digits can still be typed on, and a second
    // press takes the minus away.
    if (m_typing) {
        m_entryNegative = !m_entryNegative;
        return;
    }
    m_shown = m_shown.negated();
    m_operandReady = true;
}

void Calculator::backspace()
{
    // A result is not edited, only what is being keyed.
    if (!m_typing)
        return;
    m_entry.chop(1);
    // Removing the last digit leaves a plain 0 and drops the minus sign as well.
    if (m_entry.isEmpty()) {
        m_entry = QStringLiteral("0");
        m_entryNegative = false;
    }
}

void Calculator::clearEntry()
{
    // Typing is switched off first because startEntry does nothing during an entry. The pending
    // operation survives: 5 + 3 CE 4 = gives 9.
    m_typing = false;
    startEntry();
}

void Calculator::clearAll()
{
    // Assigning a fresh object resets each field, including ones added later; the memory is
    // carried over by hand.
    const Decimal memory = m_memory;
    *this = Calculator();
    m_memory = memory;
}

void Calculator::addToMemory(bool subtract)
{
    // A pending calculation is finished first, so 2 × 3 M+ adds 6. If it fails, the memory stays
    // as it was.
    if (m_pending != Op::None)
        equals();
    if (m_error)
        return;
    const Decimal value = current();
    const std::optional<Decimal> memory = settled(subtract ? m_memory - value : m_memory + value);
    // A total that is too large shows the error and keeps the old memory.
    if (!memory) {
        show(std::nullopt);
        return;
    }
    m_memory = *memory;
    // Ends the entry, so the next digit starts a new number instead of extending the one just
    // stored.
    show(value);
}

} // namespace zorvane
