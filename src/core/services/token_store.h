#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <optional>

namespace zorvane {

// The service's bearer token in the platform's secure credential store, under
// "auth_token". When no Secret Service answers, a file only the user can read
// (mode 0600) in the app's data directory stands in, with one warning.
class TokenStore
{
public:
    enum class Backend { Automatic, Keychain, File };

    static QCoro::Task<std::optional<QString>> read();
    static QCoro::Task<void> save(QString token);
    static QCoro::Task<void> clear();

    // For tests and for machines without a keyring.
    static void setBackend(Backend backend);
    static void setFilePath(const QString &path);
    static QString filePath();
    // How long a keyring call may take before the app gives up on it (tests
    // shorten it); five seconds unless set.
    static void setKeyringTimeLimit(std::chrono::milliseconds limit);
};

} // namespace zorvane
