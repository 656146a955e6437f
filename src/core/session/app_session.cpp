#include "app_session.h"
#include "core/errors/log.h"

#include "core/errors/errors.h"
#include "core/json/json_variant.h"
#include "core/services/api_service.h"
#include "core/services/attempt_history_store.h"
#include "core/services/preferences.h"
#include "core/services/token_store.h"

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

// Only what the app reads from a profile goes to the device.
void keepProfile(const Json &profile)
{
    if (!profile.is_object() || !userIdOf(profile))
        return;
    Json kept = Json::object();
    for (const char *key : {"id", "name", "email"}) {
        const Json &value = json::at(profile, key);
        if (!value.is_null())
            kept[key] = value;
    }
    try {
        Preferences::setString(QString::fromLatin1(AppSession::kLastProfileKey), QString::fromStdString(kept.dump()));
    } catch (const std::exception &e) {
        // Offline start-up then has no profile to show; nothing else depends on it.
        qCWarning(log::auth, "The profile could not be kept on the device: %s", e.what());
    }
}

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
        // Signed out while the answer was on its way: it belongs to nobody now,
        // and must not make the next student's data look like someone else's.
        if (round.generation == generation) {
            keepProfile(profile);
            AppSession *self = instance();
            self->m_me = std::move(profile);
            emit self->meChanged();
        }
    } catch (const TransportError &) {
        // No answer at all: the token is still stored (me() read it), so the
        // student is signed in; the device's copy of their profile serves.
        if (round.generation != generation) {
            // signed out meanwhile: nothing to restore
        } else if (std::optional<Json> kept = lastKnownProfile()) {
            AppSession *self = instance();
            if (!self->m_me) {
                self->m_me = std::move(kept);
                emit self->meChanged();
            }
        } else {
            error = std::current_exception();
        }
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

QCoro::Task<void> AppSession::signIn(QString email, QString password)
{
    co_await ApiService::login(email, password);
    co_await afterLogin();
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

std::optional<Json> AppSession::lastKnownProfile()
{
    std::optional<QString> text;
    try {
        text = Preferences::getString(QString::fromLatin1(kLastProfileKey));
    } catch (const std::exception &) {
        return std::nullopt;
    }
    if (!text)
        return std::nullopt;
    try {
        Json profile = json::parse(text->toStdString());
        if (profile.is_object() && userIdOf(profile))
            return profile;
    } catch (const std::exception &) {
    }
    return std::nullopt;
}

void AppSession::forgetLastKnownProfile()
{
    try {
        Preferences::remove(QString::fromLatin1(kLastProfileKey));
    } catch (const std::exception &e) {
        qCWarning(log::auth, "The kept profile could not be removed: %s", e.what());
    }
}

QCoro::Task<bool> AppSession::endRefusedSession(QString refusedToken)
{
    // Several requests of one screen (or of the shell's four tabs) are refused
    // together; the first ends the session, the others find nothing to end.
    static bool ending = false;
    if (ending)
        co_return false;
    ending = true;
    bool ended = false;
    try {
        const std::optional<QString> stored = co_await TokenStore::read();
        const bool current = stored && !stored->isEmpty() && *stored == refusedToken;
        const bool none = !stored || stored->isEmpty();
        if (current)
            co_await TokenStore::clear();
        ended = current || none;
    } catch (const std::exception &e) {
        qCWarning(log::auth, "The refused session could not be ended: %s", e.what());
    }
    if (ended) {
        forgetLastKnownProfile();
        reset();
        emit instance()->sessionEnded();
    }
    ending = false;
    co_return ended;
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
    return json::toVariantMap(*m_me);
}

} // namespace zorvane
