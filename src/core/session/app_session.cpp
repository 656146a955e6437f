#include "app_session.h"

#include "core/services/api_service.h"
#include "core/services/attempt_history_store.h"

#include <QCoreApplication>
#include <QJsonDocument>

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

QCoro::Task<void> AppSession::refreshMe()
{
    Json profile = co_await ApiService::me();
    AppSession *self = instance();
    self->m_me = std::move(profile);
    emit self->meChanged();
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
