#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace zorvane {

// The device's key-value preference store: one SQLite table of key -> string or
// boolean. Writes are durable when they return (WAL with synchronous=FULL), so
// an answer the exam screen shows as saved survives a killed process. Every
// operation throws StoreError when the store cannot do it (disk full, I/O error,
// locked by another process past a short wait); an absent key is not an error.
class Preferences
{
public:
    // Opens the store at path (created when missing). When the file exists but
    // cannot be used as the store, it is left untouched, the process continues
    // on an empty in-memory store and one line goes to stderr. Returns whether
    // the file itself is in use.
    static bool open(const QString &path);
    // The store in the app's data directory.
    static bool openDefault();
    static QString defaultPath();
    static void close();
    static bool isPersistent();
    static QString path();

    static std::optional<QString> getString(const QString &key);
    static std::optional<bool> getBool(const QString &key);
    static void setString(const QString &key, const QString &value);
    static void setBool(const QString &key, bool value);
    static void remove(const QString &key);
    static bool contains(const QString &key);
    // Keys that start with prefix, in key order.
    static QStringList keysWithPrefix(const QString &prefix);

    // Runs fn inside one write transaction, so a read-modify-write of one entry
    // cannot interleave with another writer. Rolls back when fn throws or the
    // commit fails.
    static void transaction(const std::function<void()> &fn);
};

} // namespace zorvane
