#pragma once

#include <nlohmann/json.hpp>

#include <QString>
#include <optional>
#include <string>

namespace zorvane {

// Service JSON keeps the member order it arrived in; answer maps, topic maps and
// patterns are shown and sent in that order.
using Json = nlohmann::ordered_json;

namespace json {

// The plain rendering of any value: a string itself, an integer's digits, a
// fraction in its shortest form (45.0 stays "45.0"), true/false, and "null".
// Lists and objects render as compact JSON.
std::string textForm(const Json &value);
QString qTextForm(const Json &value);

// A base-10 integer with an optional sign and nothing else. "45.0", " 7" and
// "abc" do not parse.
std::optional<qint64> parseInt(std::string_view text);

// A decimal number; surrounding white space is allowed ("  2.5 ").
std::optional<double> parseDouble(std::string_view text);

// The lenient readers every model uses: the value's text form parsed as above,
// falling back to the default when it does not parse.
std::optional<qint64> intOf(const Json &value);
qint64 readInt(const Json &value, qint64 fallback);
// As readInt, but FALLBACK also for a number outside [LO, HI]: a figure from the
// service is range-checked before any arithmetic is done with it.
qint64 readIntIn(const Json &value, qint64 lo, qint64 hi, qint64 fallback);
std::optional<double> doubleOf(const Json &value);
double readDouble(const Json &value, double fallback);

// Lookup that reads an absent key (or a non-object) as null.
const Json &at(const Json &object, std::string_view key);

// The value under key in text form, or the fallback when the key is absent or null.
std::string readText(const Json &object, std::string_view key, std::string_view fallback = {});

// Deeper nesting than this is refused before parsing: a value nested a few
// hundred thousand levels would overflow the stack of whatever walks it next.
constexpr int kMaxDepth = 256;
// True when TEXT opens more than MAXDEPTH arrays or objects inside each other
// (brackets inside strings do not count).
bool nestsDeeperThan(std::string_view text, int maxDepth);

// Strict parse of service or stored text; throws FormatError on malformed
// input and on nesting deeper than kMaxDepth.
Json parse(std::string_view text);

} // namespace json
} // namespace zorvane
