#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <coroutine>
#include <list>
#include <memory>
#include <optional>
#include <vector>

class QThread;

namespace zorvane::math {

// One typeset formula. The SVG keeps "currentColor", so one result serves every
// theme; dimensions are in ex (half the font's pixel size).
struct TypesetResult
{
    bool ok = false;
    QString error;
    QByteArray svg;
    double widthEx = 0;
    double heightEx = 0;
    double depthEx = 0; // how far the formula reaches below the text's baseline

    static TypesetResult fromSvg(QByteArray svg);
    static TypesetResult failure(QString message);
};

// TeX -> SVG with MathJax running in JavaScript engines on worker threads (one
// per core), so nothing waits on it. Results are kept in a bounded in-memory
// cache and on disk; what the student sees now is typeset before what is being
// prepared for later.
class Typesetter : public QObject
{
    Q_OBJECT

public:
    enum class Priority { Now, Later };

    static Typesetter *instance();
    ~Typesetter() override;

    // Loads the engines in the background; later requests then wait less.
    void warmUp();

    std::optional<TypesetResult> cached(const QString &tex, bool display);
    // Asks for a formula; ready() is emitted with its key when done (at once if cached).
    void request(const QString &tex, bool display, Priority priority = Priority::Now);
    QCoro::Task<TypesetResult> typeset(QString tex, bool display, Priority priority = Priority::Now);
    // Queues every formula behind the ones asked for now.
    void prepare(const std::vector<std::pair<QString, bool>> &formulas);
    // How many requests wait or run.
    int pending() const;

    static QString keyOf(const QString &tex, bool display);

    // Tests and benchmarks: where the disk cache lives (empty: none), and
    // dropping the in-memory results.
    void setDiskCacheDir(const QString &dir);
    QString diskCacheDir() const;
    void clearMemoryCache();
    // Milliseconds the first engine took to load, or -1 before.
    qint64 engineLoadMs() const;
    // One engine stays loaded while the typesetter is idle; the others let theirs
    // go after this long without work (a minute unless a test says otherwise).
    void setSpareIdleMs(int milliseconds);
    // Engines loaded now, and how many threads may hold one.
    int liveEngines() const;
    int workerCount() const { return int(m_threads.size()); }
    static QString bundleVersion();

signals:
    void ready(const QString &key);

public:
    struct Shared;

private slots:
    void onResult(const QString &key, const zorvane::math::TypesetResult &result);

private:
    explicit Typesetter(QObject *parent = nullptr);
    void remember(const QString &key, const TypesetResult &result);

    // A coroutine suspended in typeset() until its formula is done. It is handed
    // the result itself, so a burst larger than the memory cache cannot lose it,
    // and it is resumed after the signal has run rather than from inside a signal
    // connection that its own resumption would tear down.
    struct Waiter
    {
        std::coroutine_handle<> handle;
        TypesetResult result;
    };
    struct ResultAwaiter;
    QHash<QString, std::vector<Waiter *>> m_waiters;

    std::shared_ptr<Shared> m_shared;
    std::vector<QThread *> m_threads;
    QHash<QString, std::list<std::pair<QString, TypesetResult>>::iterator> m_index;
    std::list<std::pair<QString, TypesetResult>> m_lru;
    static constexpr int kMemoryEntries = 2000;
};

} // namespace zorvane::math

Q_DECLARE_METATYPE(zorvane::math::TypesetResult)
