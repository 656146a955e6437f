#pragma once

#include "core/widgets/request_scope.h"

#include <QColor>
#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace zorvane {

// The entry page of one exam body: its subjects, each with the student's
// mastery as the service computes it, filtered by the search field.
class ExamDashboardScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString examBody READ examBody WRITE setExamBody NOTIFY examBodyChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY cardsChanged)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY cardsChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    Q_PROPERTY(int masteryLimitMs READ masteryLimitMs WRITE setMasteryLimitMs NOTIFY masteryLimitMsChanged)

public:
    static constexpr int kMasteryLimitMs = 10000;

    explicit ExamDashboardScreenState(QObject *parent = nullptr);

    QString examBody() const { return m_examBody; }
    void setExamBody(const QString &v);
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &v);
    // The cards that pass the search, in the service's order.
    QVariantList cards() const;
    bool refreshing() const { return m_refreshing; }
    // Each subject's mastery request is given up after this long.
    int masteryLimitMs() const { return m_masteryLimitMs; }
    void setMasteryLimitMs(int v);

    QStringList subjectTitles() const { return m_titles; }
    // The fraction 0..1 shown for a subject; nothing while it has not arrived.
    std::optional<double> fraction(const QString &title) const { return m_mastery.value(title, std::nullopt); }

    // The first load, once.
    Q_INVOKABLE void start();
    // Pull-to-refresh.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void openSubject(const QString &title);
    QCoro::Task<void> loadAllMasteryData();

    Q_INVOKABLE static QColor subjectColor(const QString &subject);
    Q_INVOKABLE static QString subjectIcon(const QString &subject);
    // "67% Mastery" for 0.679; "Fetching data..." while nothing has arrived.
    static QString masteryText(std::optional<double> fraction);

signals:
    void examBodyChanged();
    void cardsChanged();
    void refreshingChanged();
    void masteryLimitMsChanged();

private:
    void setRefreshing(bool v);

    QString m_examBody;
    QString m_searchText;
    QStringList m_titles;
    QHash<QString, std::optional<double>> m_mastery;
    bool m_started = false;
    bool m_refreshing = false;
    int m_masteryLimitMs = kMasteryLimitMs;
    RequestScope m_requests;
};

} // namespace zorvane
