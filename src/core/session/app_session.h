#pragma once

#include "core/json/json_text.h"

#include <QCoroTask>
#include <QObject>
#include <QVariantMap>
#include <optional>

namespace zorvane {

// The signed-in user's profile as the service last returned it. Being signed in
// means a token is stored; identity is this cached profile.
class AppSession : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantMap me READ meForView NOTIFY meChanged)

public:
    static AppSession *instance();

    static std::optional<Json> me();
    static std::optional<qint64> userId();
    // After a sign-in: the profile, then the service's attempt records in place
    // of the local history. Only a failed profile fetch fails it.
    static QCoro::Task<void> afterLogin();
    // Signs in through the service, then loads the profile and the attempt history.
    static QCoro::Task<void> signIn(QString email, QString password);

    // Concurrent calls share one request. When the service cannot be reached
    // at all, the last profile kept on the device stands in, so a student
    // whose token is stored still opens on their own history offline.
    static QCoro::Task<void> refreshMe();
    // Forget the cached profile (sign-out); later refreshes send a new request.
    static void reset();

    // The profile as last fetched, kept in the preference store: only the
    // fields the app reads ("id", "name", "email"), never a token.
    static constexpr const char *kLastProfileKey = "last_profile_v1";
    static std::optional<Json> lastKnownProfile();
    static void forgetLastKnownProfile();

    // The service refused refusedToken. When it is still the stored token (or
    // none is stored any more), the token is deleted, the cached profile
    // forgotten and sessionEnded emitted; the history, the outbox and the
    // caches stay on the device. A token refused after a newer sign-in
    // changes nothing. Gives whether the session ended.
    static QCoro::Task<bool> endRefusedSession(QString refusedToken);

    QVariantMap meForView() const;

signals:
    void meChanged();
    void sessionEnded();

private:
    explicit AppSession(QObject *parent = nullptr);
    std::optional<Json> m_me;
};

// The user id as the profile carries it: an integer, or text that parses as one.
std::optional<qint64> userIdOf(const Json &profile);

} // namespace zorvane
