#include "app_session.h"

#include "core/services/api_service.h"
#include "core/services/attempt_history_store.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <coroutine>
#include <exception>
#include <vector>

namespace zorvane {

AppSession::AppSession(QObject *parent) : QObject(parent) {}

AppSession *AppSession::instance()
{
    static AppSession *session = new AppSession(QCoreApplication::instance());
    return session;
}

std::optional<Json> AppSession::me()
{
    return instance()->m_me;
}

std::optional<qint64> userIdOf(const Json &profile)
{
    const Json &id = json::at(profile, "id");
    if (id.is_number_integer())
        return id.get<std::int64_t>();
    return json::parseInt(json::textForm(id));
}

std::optional<qint64> AppSession::userId()
{
    const auto profile = me();
    if (!profile)
        return std::nullopt;
    return userIdOf(*profile);
}

namespace {

// Screens that open together (the shell's tabs) all refresh the profile at
// once; they share one request. A sign-out starts a new round, so a sign-in
// never joins a request sent with the previous token.
struct RefreshWaiter
{
    std::coroutine_handle<> handle;
    std::exception_ptr error;
};

struct RefreshRound
{
    bool running = false;
    int generation = 0;
    int runningGeneration = 0;
    std::vector<RefreshWaiter *> waiters;
};

RefreshRound &refreshRound()
{
    static RefreshRound round;
    return round;
}

struct JoinRefresh
{
    RefreshWaiter waiter;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        waiter.handle = handle;
        refreshRound().waiters.push_back(&waiter);
    }
    void await_resume() const
    {
        if (waiter.error)
            std::rethrow_exception(waiter.error);
    }
};

} // namespace

QCoro::Task<void> AppSession::refreshMe()
{
    RefreshRound &round = refreshRound();
    if (round.running && round.runningGeneration == round.generation) {
        co_await JoinRefresh{};
        co_return;
    }
    round.running = true;
    const int generation = round.runningGeneration = round.generation;
    std::exception_ptr error;
    try {
        Json profile = co_await ApiService::me();
        AppSession *self = instance();
        self->m_me = std::move(profile);
        emit self->meChanged();
    } catch (...) {
        error = std::current_exception();
    }
    if (round.runningGeneration == generation) {
        round.running = false;
        // Waiters of this round only; a later round keeps its own.
        std::vector<RefreshWaiter *> waiting = std::move(round.waiters);
        round.waiters.clear();
        for (RefreshWaiter *w : waiting) {
            w->error = error;
            w->handle.resume();
        }
    }
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<void> AppSession::afterLogin()
{
    co_await refreshMe();
    const std::optional<qint64> id = userId();
    if (!id)
        co_return;
    try {
        co_await AttemptHistoryStore::syncFromServer(*id);
    } catch (const std::exception &) {
        // Sign-in succeeds without the service's records; the local list stays.
    }
}

void AppSession::reset()
{
    ++refreshRound().generation;
    instance()->m_me.reset();
    emit instance()->meChanged();
}

QVariantMap AppSession::meForView() const
{
    if (!m_me)
        return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(m_me->dump())).toVariant().toMap();
}

} // namespace zorvane
