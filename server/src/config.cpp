/*
 * Turns the configuration file, the environment and the command line into one ServiceConfig.
 * resolveConfig applies the three in that order to the same object, so a later source overwrites
 * an earlier one, and every value passes through applySetting, which checks and converts it. The
 * table in serviceOptions decides which file keys and environment variables are looked at and also
 * produces the help text, so a new setting needs both a row there and a branch in applySetting.
 * Problems are thrown as ConfigError with a label that says where the value came from.
 */
#include "config.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

namespace zorvane {

namespace {

// Text that is all blanks moves b up to e and comes back empty. The casts matter because isspace
// is undefined for negative char values, which bytes above 127 can be.
std::string trim(const std::string &s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

std::string lower(std::string s) {
    for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Expects text already lowered, since capitals are refused. The test for empty is needed because
// all_of is true for an empty range.
bool validKey(const std::string &key) {
    return !key.empty() && std::all_of(key.begin(), key.end(), [](unsigned char c) {
        return std::islower(c) || std::isdigit(c) || c == '-' || c == '_';
    });
}

// Reads a whole decimal number, both limits included. Text left over after the digits is refused,
// so "80x" fails rather than giving 80.
long number(const std::string &value, long min, long max, const std::string &label) {
    const std::string v = trim(value);
    char *end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old ERANGE would otherwise refuse a
    // good number.
    errno = 0;
    const long n = v.empty() ? 0 : std::strtol(v.c_str(), &end, 10);
    // The test for empty has to stand first: in that case strtol was not called and end is still
    // null.
    if (v.empty() || *end != '\0' || errno == ERANGE || n < min || n > max)
        throw ConfigError(label + " needs a number from " + std::to_string(min) + " to " + std::to_string(max));
    return n;
}

// Capitals and surrounding blanks do not matter, so " Yes " is true. Empty text is neither answer
// and throws.
bool truth(const std::string &value, const std::string &label) {
    const std::string v = lower(trim(value));
    if (v == "1" || v == "true" || v == "yes" || v == "on") return true;
    if (v == "0" || v == "false" || v == "no" || v == "off") return false;
    throw ConfigError(label + " needs yes or no (also true/false, on/off, 1/0)");
}

// Comma- or space-separated names; an empty text is an empty list.
std::vector<std::string> list(const std::string &value) {
    // Splitting at commas first and at blanks second makes empty items vanish: "a, b c,,d" gives
    // a, b, c, d.
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(value);
    while (std::getline(in, item, ',')) {
        std::istringstream words(item);
        std::string word;
        while (words >> word) out.push_back(word);
    }
    return out;
}

// The pointer leads into the static table, so it stays valid; null means the name is unknown.
const OptionSpec *findOption(const std::string &name) {
    for (const OptionSpec &o : serviceOptions())
        if (name == o.name) return &o;
    return nullptr;
}

}  // namespace

// Returns the entries in file order with lowered keys and their line numbers, without asking
// whether a key is a known setting; resolveConfig does that. "File = /a" under "[Log]" comes out
// as "log-file".
std::vector<IniEntry> parseIni(const std::string &text, const std::string &source) {
    std::vector<IniEntry> out;
    std::string section;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    // Reads lineNo when called, so each message names the line being parsed at that moment.
    auto error = [&](const std::string &what) { return ConfigError(source + ":" + std::to_string(lineNo) + ": " + what); };
    while (std::getline(in, raw)) {
        ++lineNo;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        // Done before the line is examined, as these leading bytes would otherwise hide a '[' or
        // '#' or become part of the first key.
        if (lineNo == 1 && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);
        const std::string line = trim(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            if (line.back() != ']') throw error("a section header must end with ']'");
            // A lone "[" has already failed the test for ']', so the line has at least two
            // characters and the length cannot wrap. "[]" gives an empty name, which validKey
            // refuses, so once a section has begun there is no way back to none: unprefixed keys
            // belong above the first header.
            section = lower(trim(line.substr(1, line.size() - 2)));
            if (!validKey(section)) throw error("section names are letters, digits, '-' and '_'");
            continue;
        }
        // Only the first '=' separates, so a value may contain more: "a=b=c" is key a with value
        // "b=c".
        const auto eq = line.find('=');
        if (eq == std::string::npos) throw error("expected key = value");
        std::string key = lower(trim(line.substr(0, eq)));
        if (!validKey(key)) throw error("keys are letters, digits, '-' and '_'");
        std::replace(key.begin(), key.end(), '_', '-');
        if (!section.empty()) key = section + "-" + key;
        std::string value = trim(line.substr(eq + 1));
        if (!value.empty() && value.front() == '"') {
            // The next quote closes the value and there is no escape for one inside it. Quoting is
            // the way to keep " #" in a value: "a # b" in quotes, followed by # and a note, gives
            // a # b.
            const auto close = value.find('"', 1);
            if (close == std::string::npos) throw error("a quoted value needs its closing '\"'");
            const std::string rest = trim(value.substr(close + 1));
            if (!rest.empty() && rest[0] != '#' && rest[0] != ';') throw error("text after a quoted value");
            value = value.substr(1, close - 1);
        } else if (const auto hash = value.find(" #"); hash != std::string::npos) {
            // A comment needs a space before its '#', so "a#b" stays whole while "a #b" becomes
            // "a".
            value = trim(value.substr(0, hash));
        }
        // Compares finished keys, so different spellings of one setting collide too: "tls-cert"
        // above the sections and "cert" under "[tls]", or access_log and access-log.
        if (std::any_of(out.begin(), out.end(), [&](const IniEntry &e) { return e.key == key; }))
            throw error(key + " is set twice");
        out.push_back(IniEntry{key, value, lineNo});
    }
    return out;
}

// Built once on first use and shared by reference. A null argument marks a switch that takes no
// value. The order here is the order of the help, and the defaults mentioned are text only:
// nothing reads them from here.
const std::vector<OptionSpec> &serviceOptions() {
    static const std::vector<OptionSpec> options = {
        {"db", "PATH", "the SQLite database; created when missing; required unless --demo"},
        {"demo", nullptr, "add the demo account; without --db the data is kept in a temporary database"},
        {"content", "DIR", "the content directory (default: share/zorvane-cbt/content beside the program)"},
        {"host", "ADDRESS", "the address to listen on (default 127.0.0.1; 0.0.0.0 for every IPv4 address)"},
        {"port", "N", "the port to listen on, 0 for a free one (default 8000)"},
        {"threads", "N", "requests served at once (default 8)"},
        {"log-file", "PATH", "append the log to this file instead of standard error"},
        {"access-log", "yes|no", "one line per request (default yes, no in demo mode)"},
        {"tls-cert", "PATH", "serve HTTPS with this PEM certificate chain (with --tls-key)"},
        {"tls-key", "PATH", "the PEM private key of --tls-cert"},
        {"trusted-proxies", "LIST", "addresses of reverse proxies whose X-Forwarded-For names the client"},
        {"host-names", "LIST", "the only Host names requests may carry (default: any)"},
        {"registrations-per-address", "N", "accounts one address may create within an hour (default 10)"},
        {"submit-reply-delay-ms", "N", "hold each accepted submission's answer this long (for testing clients)"},
    };
    return options;
}

// Turns "log-file" into ZORVANE_SERVICE_LOG_FILE.
std::string environmentName(const std::string &option) {
    std::string out = "ZORVANE_SERVICE_";
    for (char c : option) out += c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Sets one field, whichever source the value came from; label serves only the error messages.
// Numbers outside their limits throw instead of being clamped, so 0 is a valid port but not a
// valid thread count.
void applySetting(ServiceConfig &c, const std::string &option, const std::string &value, const std::string &label) {
    const std::string v = trim(value);
    if (option == "db") c.db = v;
    else if (option == "demo") c.demo = truth(v, label);
    else if (option == "content") c.content = v;
    else if (option == "host") c.host = v;
    else if (option == "port") c.port = static_cast<int>(number(v, 0, 65535, label));
    else if (option == "threads") c.threads = static_cast<int>(number(v, 1, 256, label));
    else if (option == "log-file") c.logFile = v;
    else if (option == "access-log") c.accessLog = truth(v, label);
    else if (option == "tls-cert") c.tlsCert = v;
    else if (option == "tls-key") c.tlsKey = v;
    else if (option == "trusted-proxies") c.trustedProxies = list(v);
    else if (option == "host-names") c.hostNames = list(v);
    else if (option == "registrations-per-address") c.registrationsPerAddress = number(v, 1, 100000, label);
    else if (option == "submit-reply-delay-ms") c.submitReplyDelayMs = static_cast<int>(number(v, 0, 600000, label));
    else throw ConfigError(label + " is not a setting of this service");
    // The other text settings accept an empty value, which clears what an earlier source gave.
    if (option == "host" && v.empty()) throw ConfigError(label + " needs an address");
}

// An empty path means no file, but a named file that cannot be read is an error. getEnv is passed
// in, so the environment can be replaced by the caller. Any ConfigError abandons the whole result,
// so no half-filled configuration gets out.
ServiceConfig resolveConfig(const std::string &configPath,
                            const std::vector<std::pair<std::string, std::string>> &commandLine,
                            const std::function<const char *(const char *)> &getEnv) {
    ServiceConfig config;
    if (!configPath.empty()) {
        std::ifstream in(configPath, std::ios::binary);
        if (!in) throw ConfigError("cannot read the configuration file " + configPath);
        std::ostringstream text;
        text << in.rdbuf();
        for (const IniEntry &e : parseIni(text.str(), configPath)) {
            const std::string label = configPath + ":" + std::to_string(e.line) + ": " + e.key;
            // Refuses a key that has no row in the table before applySetting sees it.
            if (!findOption(e.key)) throw ConfigError(label + " is not a setting of this service");
            applySetting(config, e.key, e.value, label);
        }
    }
    for (const OptionSpec &o : serviceOptions()) {
        const std::string name = environmentName(o.name);
        // An empty variable counts as unset and cannot clear a value from the file. Only names
        // made from the table are asked for, so a misspelt variable goes unnoticed.
        if (const char *v = getEnv(name.c_str()); v && *v) applySetting(config, o.name, v, name);
    }
    // Applied in the order given, so a repeated option's last value wins, whereas a repeated key
    // in the file is an error.
    for (const auto &[option, value] : commandLine) applySetting(config, option, value, "--" + option);
    return config;
}

std::string usageText() {
    std::ostringstream out;
    out << "usage: zorvane-service [--config PATH] [OPTION...]\n"
           "       zorvane-service --check [--content DIR]\n"
           "       zorvane-service backup [--config PATH] [--db PATH] --to PATH\n"
           "\n"
           "  --config PATH                 read settings from this file (also ZORVANE_SERVICE_CONFIG)\n"
           "  --check                       check the content directory, print what it holds and exit\n"
           "  --help                        this list\n";
    for (const OptionSpec &o : serviceOptions()) {
        std::string left = std::string("--") + o.name + (o.argument ? std::string(" ") + o.argument : "");
        // Pads to 30 columns so the descriptions line up. The longest entry now,
        // --registrations-per-address N, has 29 characters; one of 30 or more would run straight
        // into its description.
        if (left.size() < 30) left.resize(30, ' ');
        out << "  " << left << o.help << "\n";
    }
    out << "\n"
           "Each option is also read from the environment (--tls-cert from ZORVANE_SERVICE_TLS_CERT) and\n"
           "from the configuration file (\"tls-cert = PATH\", or \"cert = PATH\" under \"[tls]\"). The\n"
           "command line overrides the environment, which overrides the file. LIST: names separated by\n"
           "commas. SIGTERM or SIGINT stops the service once the requests in flight are answered; SIGHUP\n"
           "reopens the log file.\n";
    return out.str();
}

}  // namespace zorvane
