#pragma once

#include "core/widgets/load_status.h"
#include "core/widgets/request_scope.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <exception>

namespace zorvane {

// The Settings tab: whether the account can be reached, sign-out, appearance,
// About and the community group.
class SettingsScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // Loading, Failed or Ready: never Empty.
    Q_PROPERTY(zorvane::LoadStatus::Value account READ account NOTIFY accountChanged)
    // Why the account could not be loaded, in words that name the cause.
    Q_PROPERTY(QString accountError READ accountError NOTIFY accountChanged)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString communityUrl READ communityUrl WRITE setCommunityUrl NOTIFY communityUrlChanged)

public:
    explicit SettingsScreenState(QObject *parent = nullptr);
    LoadStatus::Value account() const { return m_account; }
    QString accountError() const { return m_accountError; }
    // The failed card's grey line for a failure of the profile request.
    static QString accountErrorText(const std::exception &e);
    QString version() const;
    // The service this run talks to, for the About box: its origin, marked
    // when it is this computer's own (the bundled demo service or a local one).
    Q_INVOKABLE static QString serviceInUse();
    QString communityUrl() const { return m_communityUrl; }
    void setCommunityUrl(const QString &url);

    // A fresh profile request; only the newest one decides what is shown. It
    // does not touch the session's cached profile.
    Q_INVOKABLE void refresh();
    QCoro::Task<void> refreshTask();
    // "system", "light" or "dark": applied at once, stored, then the sheet closes.
    Q_INVOKABLE void chooseMode(const QString &mode);
    Q_INVOKABLE void logout();
    QCoro::Task<void> logoutTask();
    // The group's invitation link with "?mode=gi_t"; false (and the notice)
    // when it could not be opened.
    Q_INVOKABLE bool openCommunity();
    static QUrl communityLink(const QString &groupUrl);
    // The folder holding zorvane.log, in the desktop's file manager, so a
    // student can attach the log to a report; false (and a notice) otherwise.
    Q_INVOKABLE bool openLogFolder();

signals:
    void accountChanged();
    void communityUrlChanged();
    void themeSheetDone();

private:
    void setAccount(LoadStatus::Value account, const QString &error = {});
    LoadStatus::Value m_account = LoadStatus::Loading;
    QString m_accountError;
    QString m_communityUrl;
    RequestScope m_requests;
};

} // namespace zorvane
