/*
 * Reads JSON leniently: a value is turned into text, and numbers are parsed from that text when
 * the value is not a number already, so "5" in quotes reads like 5. parse() reports bad input as a
 * FormatError, while the readers return nothing or the caller's fallback. at() makes a missing key
 * look like null, which lets lookups be chained into the readers without checks between them.
 */
#include "json_text.h"

#include "core/errors/errors.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace zorvane::json {

namespace {

std::string doubleText(double d)
{
    if (std::isnan(d))
        return "NaN";
    if (std::isinf(d))
        return d > 0 ? "Infinity" : "-Infinity";
    // Whole numbers below 1e21 keep one decimal so they stay visibly fractional
    // and never parse as integers.
    if (d == std::floor(d) && std::fabs(d) < 1e21) {
        // The longest result is a sign, 21 digits and ".0", so 64 bytes are ample. 5 becomes
        // "5.0".
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.1f", d);
        return buf;
    }
    char buf[64];
    // Without a precision, to_chars gives the shortest text that reads back as the same double:
    // 0.1 stays "0.1".
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, res.ptr);
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

std::string textForm(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        return "null";
    case Json::value_t::string:
        // Strings come out bare, without the quotes or escapes dump() would add.
        return value.get_ref<const std::string &>();
    case Json::value_t::boolean:
        return value.get<bool>() ? "true" : "false";
    case Json::value_t::number_integer:
        return std::to_string(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return std::to_string(value.get<std::uint64_t>());
    case Json::value_t::number_float:
        return doubleText(value.get<double>());
    default:
        // Objects and arrays become compact JSON. The replace handler puts a substitute character
        // in place of invalid UTF-8, where the default would throw.
        return value.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}

QString qTextForm(const Json &value)
{
    return QString::fromStdString(textForm(value));
}

// The whole text must be an optional sign and digits: " 5", "5.0" and "+" give nothing. Spaces are
// not trimmed, unlike in parseDouble().
std::optional<qint64> parseInt(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    std::string_view digits = text;
    bool negative = false;
    if (digits.front() == '+' || digits.front() == '-') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty())
        return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9')
            return std::nullopt;
    std::uint64_t magnitude = 0;
    auto res = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    // Digits too many for 64 unsigned bits fail here; the tests below narrow the rest to the
    // signed range.
    if (res.ec != std::errc() || res.ptr != digits.data() + digits.size())
        return std::nullopt;
    constexpr std::uint64_t maxPositive = static_cast<std::uint64_t>(INT64_MAX);
    if (negative) {
        if (magnitude > maxPositive + 1)
            return std::nullopt;
        // The lowest value, -9223372036854775808, has no positive counterpart in qint64, so it is
        // returned by name instead of by negating.
        return magnitude == maxPositive + 1 ? INT64_MIN : -static_cast<qint64>(magnitude);
    }
    if (magnitude > maxPositive)
        return std::nullopt;
    return static_cast<qint64>(magnitude);
}

std::optional<double> parseDouble(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    if (text.empty())
        return std::nullopt;
    // from_chars does not accept a leading plus, so one is removed; "++5" is refused by the next
    // test.
    if (text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+')
        return std::nullopt;
    // These three spellings are the ones doubleText() writes, so such values survive a round trip
    // through text.
    if (text == "NaN")
        return std::nan("");
    if (text == "Infinity")
        return INFINITY;
    if (text == "-Infinity")
        return -INFINITY;
    // from_chars accepts "inf"/"nan" spellings and hex only with flags; the
    // general format takes exactly the decimal forms wanted here.
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+'))
            return std::nullopt;
    double out = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), out, std::chars_format::general);
    // The number must fill the text and fit a double: "1.5.2" stops at the second point and
    // "1e400" is out of range, so both give nothing.
    if (res.ec != std::errc() || res.ptr != text.data() + text.size())
        return std::nullopt;
    return out;
}

std::optional<qint64> intOf(const Json &value)
{
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    // A fractional type is refused even when whole: 5.0 becomes "5.0", which parseInt() rejects.
    // Booleans and null give nothing too.
    return parseInt(textForm(value));
}

qint64 readInt(const Json &value, qint64 fallback)
{
    return intOf(value).value_or(fallback);
}

qint64 readIntIn(const Json &value, qint64 lo, qint64 hi, qint64 fallback)
{
    const qint64 v = readInt(value, fallback);
    // Out of range means the fallback, not the nearest bound: 12 in 1 to 10 with fallback 5 gives
    // 5. The fallback itself is not held to the range.
    return v < lo || v > hi ? fallback : v;
}

std::optional<double> doubleOf(const Json &value)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_null())
        return std::nullopt;
    return parseDouble(textForm(value));
}

double readDouble(const Json &value, double fallback)
{
    return doubleOf(value).value_or(fallback);
}

// The reference points into object or to one shared null, so object must outlive it; do not pass a
// temporary.
const Json &at(const Json &object, std::string_view key)
{
    static const Json null;
    if (!object.is_object())
        return null;
    auto it = object.find(key);
    return it == object.end() ? null : *it;
}

std::string readText(const Json &object, std::string_view key, std::string_view fallback)
{
    const Json &v = at(object, key);
    // A missing key and an explicit null both give the fallback, but an empty string is kept as it
    // is.
    return v.is_null() ? std::string(fallback) : textForm(v);
}

// Counts open brackets in one pass without recursion. With maxDepth 1, "[[" is already too deep at
// the second bracket. Mismatched brackets are left for the parser to refuse.
bool nestsDeeperThan(std::string_view text, int maxDepth)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and brackets inside it stay uncounted.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > maxDepth)
                return true;
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
    }
    return false;
}

Json parse(std::string_view text)
{
    // Checked before parsing, so the limit also bounds code that later walks the result
    // recursively, as dump() does in textForm().
    if (nestsDeeperThan(text, kMaxDepth))
        throw FormatError(QStringLiteral("nested deeper than %1 levels").arg(kMaxDepth));
    try {
        return Json::parse(text);
    } catch (const Json::parse_error &) {
        // The parser's own words (byte offsets, token names) mean nothing to a student.
        throw FormatError(QStringLiteral("it is not well-formed JSON"));
    } catch (const Json::out_of_range &) {
        throw FormatError(QStringLiteral("a number in it is out of range"));
    } catch (const Json::exception &e) {
        // The base class has to be caught last, or it would take the two cases above.
        throw FormatError(QString::fromUtf8(e.what()));
    }
}

} // namespace zorvane::json
