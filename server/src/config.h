#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zorvane {

// A setting that cannot be used, with where it came from ("--port",
// "ZORVANE_SERVICE_PORT", "/etc/zorvane-service.conf:4").
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One "key = value" line of a configuration file.
struct IniEntry {
    std::string key;  // "section-key" under a [section] header, else "key"
    std::string value;
    int line = 0;
};

// Reads the configuration file format: "key = value" lines; blank lines and
// lines starting with '#' or ';' are ignored; a "[section]" header makes the
// keys below it "section-key"; a value may be put in double quotes to keep
// surrounding spaces or a '#'. SOURCE names the file in error messages.
std::vector<IniEntry> parseIni(const std::string &text, const std::string &source);

struct ServiceConfig {
    std::string db;
    bool demo = false;
    std::string content;  // empty: the default content directory
    std::string host = "127.0.0.1";
    int port = 8000;
    int threads = 8;
    std::string logFile;             // empty: standard error
    std::optional<bool> accessLog;   // unset: on, except in demo mode
    std::string tlsCert;
    std::string tlsKey;
    std::vector<std::string> trustedProxies;
    std::vector<std::string> hostNames;
    long registrationsPerAddress = 10;
    int submitReplyDelayMs = 0;

    bool accessLogOn() const { return accessLog.value_or(!demo); }
};

struct OptionSpec {
    const char *name;      // the option without its dashes; also the file key
    const char *argument;  // "PATH", "N" ...; nullptr for a switch
    const char *help;
};
// Every setting, in the order --help lists them.
const std::vector<OptionSpec> &serviceOptions();
// ZORVANE_SERVICE_ and the option in capitals with '_' for '-': ZORVANE_SERVICE_TLS_CERT.
std::string environmentName(const std::string &option);

// Sets one option from its text; LABEL says where the text came from.
// Throws ConfigError for an unknown option or a value out of range.
void applySetting(ServiceConfig &config, const std::string &option, const std::string &value,
                  const std::string &label);

// The settings of a run: the file's (when CONFIG_PATH is not empty), then the
// environment's, then the command line's, each overriding the one before.
// COMMAND_LINE holds (option, value) pairs, a switch with the value "true".
ServiceConfig resolveConfig(const std::string &configPath,
                            const std::vector<std::pair<std::string, std::string>> &commandLine,
                            const std::function<const char *(const char *)> &getEnv);

// The full option list for --help.
std::string usageText();

}  // namespace zorvane
