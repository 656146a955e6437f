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

    static QCoro::Task<void> refreshMe(); // concurrent calls share one request
    // Forget the cached profile (sign-out); later refreshes send a new request.
    static void reset();

    QVariantMap meForView() const;

signals:
    void meChanged();

private:
    explicit AppSession(QObject *parent = nullptr);
    std::optional<Json> m_me;
};

// The user id as the profile carries it: an integer, or text that parses as one.
std::optional<qint64> userIdOf(const Json &profile);

} // namespace zorvane
