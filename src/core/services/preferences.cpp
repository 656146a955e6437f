/*
 * Runs the preference store over one SQLite connection, held with its state in a process-wide
 * Store behind one mutex. Typed getters and setters go through readRaw() and writeRaw(), which
 * prepare, bind and step a single statement and throw StoreError when the step fails. open()
 * replaces the connection and falls back to an in-memory database when the file cannot be used.
 * transaction() groups such calls, and its depth counter lets it be called from inside itself.
 */
#include "preferences.h"
#include "core/errors/log.h"

#include "core/errors/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <mutex>
#include <sqlite3.h>
#include <stdexcept>

namespace zorvane {

namespace {

// These numbers are stored in the kind column, so changing them would make existing entries read
// as the other type.
enum Kind { KindString = 0, KindBool = 1 };
constexpr int kBusyTimeoutMs = 1000;

struct Store
{
    // Recursive because transaction() holds it while fn calls getters and setters that lock it
    // again on the same thread; open() likewise calls close() with it held.
    std::recursive_mutex mutex;
    sqlite3 *db = nullptr;
    bool persistent = false;
    QString path;
    // 0 outside a transaction. Only the outermost transaction() call issues BEGIN and COMMIT;
    // inner ones just count.
    int transactionDepth = 0;
};

Store &store()
{
    static Store s;
    return s;
}

void exec(sqlite3 *db, const char *sql)
{
    char *err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        // SQLite allocated the message, so it is copied before being freed, and freed before the
        // throw.
        std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw StoreError(QString::fromStdString(msg));
    }
}

// Reports failure by its result so that open() can fall back; the connection stays open and
// remains the caller's to close.
bool initialise(sqlite3 *db, bool onDisk)
{
    try {
        // Touching the schema first makes a file that is not a database fail
        // before anything is written to it.
        exec(db, "SELECT count(*) FROM sqlite_master");
        // An in-memory database cannot use WAL, so only a file asks for it.
        if (onDisk)
            exec(db, "PRAGMA journal_mode=WAL");
        // In WAL mode FULL syncs the log at each commit; NORMAL could lose the latest commits in a
        // power cut.
        exec(db, "PRAGMA synchronous=FULL");
        exec(db, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value TEXT NOT NULL)");
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

sqlite3 *openMemory()
{
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    initialise(db, false);
    return db;
}

// Owns one prepared statement and finalises it on every way out, including a throw after a failed
// step. A statement left open would make sqlite3_close refuse to close the connection.
struct Statement
{
    sqlite3_stmt *stmt = nullptr;
    Statement(sqlite3 *db, const char *sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            throw StoreError(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    ~Statement() { sqlite3_finalize(stmt); }
    void bind(int i, const QString &s)
    {
        const QByteArray utf8 = s.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is gone
        // before step() runs. Parameters count from 1, result columns from 0.
        sqlite3_bind_text(stmt, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    void bind(int i, int v) { sqlite3_bind_int(stmt, i, v); }
    int step() { return sqlite3_step(stmt); }
};

// Call with the store's mutex held, since this may create the connection.
sqlite3 *db()
{
    Store &s = store();
    if (!s.db) {
        // Nothing opened yet (a test or tool that never called open): keep the
        // process working on a private in-memory store.
        s.db = openMemory();
        s.persistent = false;
    }
    return s.db;
}

// Accepts both a finished statement and a returned row. Call it straight after the step and under
// the same lock, because the message is the connection's latest error.
void checkDone(int rc)
{
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw StoreError(QString::fromUtf8(sqlite3_errmsg(store().db)));
}

std::optional<std::pair<int, QString>> readRaw(const QString &key)
{
    std::lock_guard lock(store().mutex);
    Statement st(db(), "SELECT kind, value FROM prefs WHERE key = ?1");
    st.bind(1, key);
    const int rc = st.step();
    if (rc == SQLITE_DONE)
        return std::nullopt;
    // A store that cannot be read (locked past the busy wait, an I/O error) is not
    // an absent entry: a caller that took it for one would write over it.
    checkDone(rc);
    const int kind = sqlite3_column_int(st.stmt, 0);
    // The text is asked for before its length, so the length is that of the UTF-8 form. fromUtf8
    // copies it before st is finalised and the pointer dies.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st.stmt, 1));
    const int len = sqlite3_column_bytes(st.stmt, 1);
    return std::make_pair(kind, QString::fromUtf8(text, len));
}

void writeRaw(const QString &key, int kind, const QString &value)
{
    std::lock_guard lock(store().mutex);
    // The update replaces the kind as well: after setBool on a key that held a string, getString
    // finds nothing there.
    Statement st(db(), "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
                       "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
    st.bind(1, key);
    st.bind(2, kind);
    st.bind(3, value);
    checkDone(st.step());
}

} // namespace

bool Preferences::open(const QString &path)
{
    Store &s = store();
    std::lock_guard lock(s.mutex);
    close();
    // Set even when opening fails, so path() names the requested file while isPersistent() tells
    // whether it is in use.
    s.path = path;
    // SQLite creates the file but not its directories.
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3 *handle = nullptr;
    const QByteArray native = QFile::encodeName(path);
    int rc = sqlite3_open_v2(native.constData(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        // Every write waits on the interface thread; a second process holding the
        // store is waited for briefly and then reported, never for long.
        sqlite3_busy_timeout(handle, kBusyTimeoutMs);
        if (initialise(handle, true)) {
            s.db = handle;
            s.persistent = true;
            return true;
        }
    }
    // The message is copied before the close frees the handle. A failed open usually still yields
    // a handle that must be closed, and closing null does nothing.
    const QString reason = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QStringLiteral("cannot open");
    sqlite3_close(handle);
    qCWarning(log::store, "Preferences unavailable (%s: %s); this run keeps settings in memory only and leaves the file untouched.",
            qPrintable(path), qPrintable(reason));
    s.db = openMemory();
    s.persistent = false;
    return false;
}

QString Preferences::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/preferences.sqlite");
}

bool Preferences::openDefault()
{
    return open(defaultPath());
}

void Preferences::close()
{
    Store &s = store();
    std::lock_guard lock(s.mutex);
    if (s.db)
        sqlite3_close(s.db);
    s.db = nullptr;
    s.persistent = false;
    s.transactionDepth = 0;
}

bool Preferences::isPersistent()
{
    std::lock_guard lock(store().mutex);
    return store().persistent;
}

QString Preferences::path()
{
    std::lock_guard lock(store().mutex);
    return store().path;
}

std::optional<QString> Preferences::getString(const QString &key)
{
    auto raw = readRaw(key);
    // An entry of the other kind reads as absent here, although contains() returns true for it.
    if (!raw || raw->first != KindString)
        return std::nullopt;
    return raw->second;
}

std::optional<bool> Preferences::getBool(const QString &key)
{
    auto raw = readRaw(key);
    if (!raw || raw->first != KindBool)
        return std::nullopt;
    return raw->second == QLatin1String("1");
}

void Preferences::setString(const QString &key, const QString &value)
{
    writeRaw(key, KindString, value);
}

void Preferences::setBool(const QString &key, bool value)
{
    writeRaw(key, KindBool, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void Preferences::remove(const QString &key)
{
    std::lock_guard lock(store().mutex);
    Statement st(db(), "DELETE FROM prefs WHERE key = ?1");
    st.bind(1, key);
    checkDone(st.step());
}

bool Preferences::contains(const QString &key)
{
    return readRaw(key).has_value();
}

QStringList Preferences::keysWithPrefix(const QString &prefix)
{
    std::lock_guard lock(store().mutex);
    // substr comparison rather than LIKE: a key prefix may hold '%' or '_'.
    Statement st(db(), "SELECT key FROM prefs WHERE substr(key, 1, length(?1)) = ?1 ORDER BY key");
    st.bind(1, prefix);
    QStringList out;
    while (st.step() == SQLITE_ROW) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st.stmt, 0));
        out << QString::fromUtf8(text, sqlite3_column_bytes(st.stmt, 0));
    }
    return out;
}

void Preferences::transaction(const std::function<void()> &fn)
{
    Store &s = store();
    std::lock_guard lock(s.mutex);
    sqlite3 *handle = db();
    // SQLite does not nest BEGIN, so an inner call joins the open transaction, as when save() in
    // the image store runs inside a larger one (depth 1, 2, 1). An inner throw undoes nothing by
    // itself: the rollback happens only if the exception also leaves the outermost fn.
    if (s.transactionDepth > 0) {
        ++s.transactionDepth;
        try {
            fn();
        } catch (...) {
            --s.transactionDepth;
            throw;
        }
        --s.transactionDepth;
        return;
    }
    // IMMEDIATE takes the write lock now, so waiting for another process, or giving up, happens
    // before fn has read anything. The depth is set only after this succeeds; otherwise a throw
    // here would make later calls skip BEGIN.
    exec(handle, "BEGIN IMMEDIATE");
    s.transactionDepth = 1;
    try {
        fn();
    } catch (...) {
        s.transactionDepth = 0;
        sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    // Reset before COMMIT, so that the throw below also leaves the depth at 0.
    s.transactionDepth = 0;
    if (sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        // A failed COMMIT leaves the connection inside the transaction, and every
        // later write would fail with it; end it so the next write starts clean.
        const QString reason = QString::fromUtf8(sqlite3_errmsg(handle));
        // Autocommit is on again if SQLite already rolled back by itself, and then there is
        // nothing to end. The reason is copied first because a ROLLBACK would replace the
        // connection's message.
        if (!sqlite3_get_autocommit(handle))
            sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
        throw StoreError(reason);
    }
}

} // namespace zorvane
