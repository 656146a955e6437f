#include "typesetter.h"
#include "core/errors/log.h"
#include "svg_render.h"
#include "mathjax_bundle_version.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QThreadPool>
#include <QMutex>
#include <QPointer>
#include <QRegularExpression>
#include <QResource>
#include <QStandardPaths>
#include <QThread>
#include <QWaitCondition>
#include <atomic>
#include <deque>
#include <mutex>
#include <set>
#include <malloc.h>
#include <stdio.h>

namespace zorvane::math {

namespace {

struct Job
{
    QString key;
    QString tex;
    bool display = false;
};

// The script as the binary holds it, uncompressed, so no copy is made.
QByteArray bundleSource()
{
    const QResource resource(QStringLiteral(":/zorvane/mathjax/mathjax_bundle.js"));
    if (!resource.isValid())
        return {};
    if (resource.compressionAlgorithm() == QResource::NoCompression)
        return QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), resource.size());
    return resource.uncompressedData();
}

double exAttribute(const QByteArray &svg, const char *name)
{
    thread_local QHash<QByteArray, QRegularExpression> patterns;
    auto it = patterns.find(name);
    if (it == patterns.end())
        it = patterns.insert(name, QRegularExpression(QStringLiteral("%1=\"(-?[0-9.]+)ex\"").arg(QLatin1String(name))));
    const QRegularExpression &re = it.value();
    const auto m = re.match(QString::fromUtf8(svg.left(600)));
    return m.hasMatch() ? m.captured(1).toDouble() : 0;
}

QString diskName(const QString &key)
{
    return QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

TypesetResult TypesetResult::fromSvg(QByteArray svg)
{
    TypesetResult r;
    r.ok = true;
    r.widthEx = exAttribute(svg, "width");
    r.heightEx = exAttribute(svg, "height");
    static const QRegularExpression align(QStringLiteral(R"(vertical-align:\s*(-?[0-9.]+)ex)"));
    const auto m = align.match(QString::fromUtf8(svg.left(600)));
    r.depthEx = m.hasMatch() ? -m.captured(1).toDouble() : 0;
    r.svg = std::move(svg);
    return r;
}

TypesetResult TypesetResult::failure(QString message)
{
    TypesetResult r;
    r.error = std::move(message);
    return r;
}

// The queue the workers take from; results come back on the main thread.
struct Typesetter::Shared
{
    QMutex mutex;
    QWaitCondition wake;
    std::deque<Job> now;
    std::deque<Job> later;
    std::set<QString> queued; // keys waiting or running, so a formula is typeset once
    bool stopping = false;
    QString diskDir;
    std::atomic<qint64> loadMs{-1};
    std::atomic<int> running{0};
    std::atomic<int> engines{0};
    int spareIdleMs = 60000; // under mutex
    QPointer<Typesetter> owner;
};

namespace {

// One JavaScript engine on its own thread. An engine still slows a little and
// grows as it lives on, so it is replaced after a fixed amount of work.
class EngineThread : public QThread
{
public:
    EngineThread(std::shared_ptr<Typesetter::Shared> shared, bool spare) : m_shared(std::move(shared)), m_spare(spare)
    {
        setStackSize(32 * 1024 * 1024); // MathJax recurses deeply on nested formulas
    }

protected:
    void run() override
    {
        const QByteArray source = bundleSource();
        std::unique_ptr<QJSEngine> engine;
        QJSValue convert;
        int served = 0;
        int sinceCollected = 0;
        for (;;) {
            // Out of work after a batch: give the batch's garbage back before
            // sleeping, so an idle typesetter holds only its engines.
            if (engine && sinceCollected >= kCollectAfter) {
                bool idle = false;
                {
                    QMutexLocker lock(&m_shared->mutex);
                    idle = m_shared->now.empty() && m_shared->later.empty();
                }
                if (idle) {
                    engine->collectGarbage();
                    malloc_trim(0);
                    sinceCollected = 0;
                    continue;
                }
            }
            Job job;
            bool release = false;
            {
                QMutexLocker lock(&m_shared->mutex);
                for (;;) {
                    if (m_shared->stopping)
                        return;
                    if (!m_shared->now.empty() || !m_shared->later.empty())
                        break;
                    // At the first start the engine loads before any work arrives;
                    // one that was let go loads again only for work.
                    if (!engine && !m_released)
                        break;
                    if (engine && m_spare) {
                        const bool woken = m_shared->wake.wait(&m_shared->mutex, QDeadlineTimer(m_shared->spareIdleMs));
                        if (!woken && m_shared->now.empty() && m_shared->later.empty() && !m_shared->stopping) {
                            release = true;
                            break;
                        }
                        continue;
                    }
                    m_shared->wake.wait(&m_shared->mutex);
                }
                if (!m_shared->now.empty()) {
                    job = std::move(m_shared->now.front());
                    m_shared->now.pop_front();
                } else if (!m_shared->later.empty()) {
                    job = std::move(m_shared->later.front());
                    m_shared->later.pop_front();
                }
            }
            if (release) {
                // A loaded engine holds tens of megabytes; a spare one idle for
                // a while gives them back and loads again when a paper needs it.
                convert = QJSValue();
                engine.reset();
                --m_shared->engines;
                m_released = true;
                malloc_trim(0);
                continue;
            }
            if (!engine || served >= kRecycleAfter) {
                QElapsedTimer clock;
                clock.start();
                if (!engine)
                    ++m_shared->engines;
                convert = QJSValue();
                engine = std::make_unique<QJSEngine>();
                const QJSValue loaded = engine->evaluate(QString::fromUtf8(source), QStringLiteral("mathjax_bundle.js"));
                convert = engine->globalObject().property(QStringLiteral("zorvaneTex2Svg"));
                if (loaded.isError() || !convert.isCallable())
                    qCWarning(log::math, "Math typesetter could not start: %s", qPrintable(loaded.toString()));
                served = 0;
                qint64 expected = -1;
                m_shared->loadMs.compare_exchange_strong(expected, clock.elapsed());
            }
            if (job.key.isEmpty())
                continue; // only warming up
            ++m_shared->running;
            TypesetResult result;
            if (!convert.isCallable()) {
                result = TypesetResult::failure(QStringLiteral("The math typesetter is not available"));
            } else {
                // MathJax ignores a bare \\ outside an environment; a display
                // formula with line breaks is set as gathered lines instead.
                QString source = job.tex;
                if (job.display && source.contains(QStringLiteral("\\\\")) && !source.contains(QStringLiteral("\\begin{")))
                    source = QStringLiteral("\\begin{gathered}") + source + QStringLiteral("\\end{gathered}");
                const QJSValue out = convert.call({QJSValue(source), QJSValue(job.display)});
                const QJSValue svg = out.property(QStringLiteral("svg"));
                if (out.isError())
                    result = TypesetResult::failure(out.toString());
                else if (svg.isString())
                    result = TypesetResult::fromSvg(svg.toString().toUtf8());
                else
                    result = TypesetResult::failure(out.property(QStringLiteral("error")).toString());
            }
            ++served;
            ++sinceCollected;
            store(job.key, result);
            --m_shared->running;
            // The owner outlives this thread: its destructor stops and joins it.
            QMetaObject::invokeMethod(m_shared->owner.data(), "onResult", Qt::QueuedConnection, Q_ARG(QString, job.key),
                                      Q_ARG(zorvane::math::TypesetResult, result));
        }
    }

private:
    // The disk cache is only a cache: an entry lost to a power cut is typeset
    // again, so it is written without waiting for the disk (a flush per formula
    // cost more than typesetting it). It still appears whole or not at all, and
    // a damaged entry is refused when read.
    void store(const QString &key, const TypesetResult &result)
    {
        QString dir;
        {
            QMutexLocker lock(&m_shared->mutex);
            dir = m_shared->diskDir;
        }
        if (dir.isEmpty())
            return;
        const QString target = dir + QLatin1Char('/') + diskName(key);
        const QString temp = QStringLiteral("%1.%2.%3.tmp").arg(target, QString::number(QCoreApplication::applicationPid()), objectName());
        QFile f(temp);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        const QByteArray data = result.ok ? result.svg : QByteArray("!") + result.error.toUtf8();
        const bool written = f.write(data) == data.size();
        f.close();
        if (!written || ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0)
            QFile::remove(temp);
    }

    static constexpr int kRecycleAfter = 2000;
    static constexpr int kCollectAfter = 20;
    std::shared_ptr<Typesetter::Shared> m_shared;
    const bool m_spare;
    bool m_released = false;
};

} // namespace

Typesetter::Typesetter(QObject *parent) : QObject(parent), m_shared(std::make_shared<Shared>())
{
    qRegisterMetaType<zorvane::math::TypesetResult>();
    // The bundle is minified library code; the engine's lint notes on it say nothing useful.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.qml.compiler.warning=false"));
    m_shared->owner = this;
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (!base.isEmpty())
        setDiskCacheDir(base + QStringLiteral("/typeset"));
    const int workers = qBound(1, QThread::idealThreadCount(), 2);
    for (int i = 0; i < workers; ++i) {
        auto *t = new EngineThread(m_shared, i > 0);
        t->setObjectName(QStringLiteral("typesetter-%1").arg(i));
        m_threads.push_back(t);
    }
}

Typesetter::~Typesetter()
{
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->stopping = true;
        m_shared->wake.wakeAll();
    }
    for (QThread *t : m_threads) {
        t->wait();
        delete t;
    }
}

Typesetter *Typesetter::instance()
{
    static Typesetter *t = new Typesetter(QCoreApplication::instance());
    return t;
}

QString Typesetter::bundleVersion()
{
    return QStringLiteral(ZORVANE_MATHJAX_BUNDLE_VERSION);
}

void Typesetter::setDiskCacheDir(const QString &dir)
{
    QString full;
    if (!dir.isEmpty()) {
        full = dir + QLatin1Char('/') + bundleVersion();
        QDir().mkpath(full);
    }
    QMutexLocker lock(&m_shared->mutex);
    m_shared->diskDir = full;
}

QString Typesetter::diskCacheDir() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->diskDir;
}

void Typesetter::clearMemoryCache()
{
    m_lru.clear();
    m_index.clear();
}

qint64 Typesetter::engineLoadMs() const
{
    return m_shared->loadMs.load();
}

void Typesetter::setSpareIdleMs(int milliseconds)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->spareIdleMs = qMax(1, milliseconds);
    m_shared->wake.wakeAll(); // waits under way start over with the new limit
}

int Typesetter::liveEngines() const
{
    return m_shared->engines.load();
}

void Typesetter::warmUp()
{
    for (QThread *t : m_threads)
        if (!t->isRunning())
            t->start(QThread::LowPriority);
}

QString Typesetter::keyOf(const QString &tex, bool display)
{
    return (display ? QStringLiteral("D:") : QStringLiteral("I:")) + tex;
}

int Typesetter::pending() const
{
    QMutexLocker lock(&m_shared->mutex);
    return int(m_shared->queued.size());
}

std::optional<TypesetResult> Typesetter::cached(const QString &tex, bool display)
{
    const QString key = keyOf(tex, display);
    auto it = m_index.find(key);
    if (it != m_index.end()) {
        m_lru.splice(m_lru.begin(), m_lru, it.value());
        return it.value()->second;
    }
    const QString dir = diskCacheDir();
    if (dir.isEmpty())
        return std::nullopt;
    QFile f(dir + QLatin1Char('/') + diskName(key));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray data = f.readAll();
    f.close();
    if (!data.startsWith('!') && !(data.startsWith("<svg") && data.trimmed().endsWith("</svg>"))) {
        QFile::remove(f.fileName()); // cut short or damaged: typeset it again
        return std::nullopt;
    }
    TypesetResult r = data.startsWith('!') ? TypesetResult::failure(QString::fromUtf8(data.mid(1)))
                                           : TypesetResult::fromSvg(std::move(data));
    remember(key, r);
    return r;
}

void Typesetter::remember(const QString &key, const TypesetResult &result)
{
    auto it = m_index.find(key);
    if (it != m_index.end()) {
        it.value()->second = result;
        m_lru.splice(m_lru.begin(), m_lru, it.value());
        return;
    }
    m_lru.emplace_front(key, result);
    m_index.insert(key, m_lru.begin());
    while (int(m_lru.size()) > kMemoryEntries) {
        m_index.remove(m_lru.back().first);
        m_lru.pop_back();
    }
}

void Typesetter::request(const QString &tex, bool display, Priority priority)
{
    // A formula asked for is drawn soon after: the drawing library opens now,
    // off the interface thread, rather than in the middle of the first draw.
    static std::once_flag rendererOpening;
    std::call_once(rendererOpening, [] { QThreadPool::globalInstance()->start([] { prepareSvgRenderer(); }); });
    const QString key = keyOf(tex, display);
    if (cached(tex, display)) {
        emit ready(key);
        return;
    }
    warmUp();
    QMutexLocker lock(&m_shared->mutex);
    if (m_shared->queued.count(key)) {
        if (priority == Priority::Now) {
            // Something being prepared is wanted on screen: move it to the front.
            for (auto it = m_shared->later.begin(); it != m_shared->later.end(); ++it) {
                if (it->key == key) {
                    m_shared->now.push_back(*it);
                    m_shared->later.erase(it);
                    break;
                }
            }
        }
        return;
    }
    m_shared->queued.insert(key);
    (priority == Priority::Now ? m_shared->now : m_shared->later).push_back({key, tex, display});
    m_shared->wake.wakeOne();
}

void Typesetter::prepare(const std::vector<std::pair<QString, bool>> &formulas)
{
    for (const auto &[tex, display] : formulas)
        request(tex, display, Priority::Later);
}

void Typesetter::onResult(const QString &key, const zorvane::math::TypesetResult &result)
{
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->queued.erase(key);
    }
    remember(key, result);
    const std::vector<Waiter *> waiting = m_waiters.take(key);
    emit ready(key);
    for (Waiter *w : waiting) {
        w->result = result;
        w->handle.resume();
    }
}

struct Typesetter::ResultAwaiter
{
    Typesetter *typesetter;
    QString key;
    Waiter waiter;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        waiter.handle = handle;
        typesetter->m_waiters[key].push_back(&waiter);
    }
    TypesetResult await_resume() { return std::move(waiter.result); }
};

QCoro::Task<TypesetResult> Typesetter::typeset(QString tex, bool display, Priority priority)
{
    if (auto hit = cached(tex, display))
        co_return *hit;
    const QString key = keyOf(tex, display);
    // Results arrive through the event loop, so registering on suspension is in time.
    ResultAwaiter awaiter{this, key, {}};
    request(tex, display, priority);
    co_return co_await awaiter;
}

} // namespace zorvane::math
