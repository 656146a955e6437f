#pragma once

#include "core/json/json_text.h"
#include "core/widgets/load_status.h"
#include "core/widgets/request_scope.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

namespace zorvane {

// What one load of the home dashboard brought.
struct DashData
{
    Json profile = Json::object();
    std::optional<Json> summary;
    std::vector<Json> history;
};

// The Home tab: greeting, practice streak, the service's figures with the local
// history as fall-back, and the practice arena.
class DashboardScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zorvane::LoadStatus::Value status READ status NOTIFY changed)
    // What went wrong when status is Failed, naming the cause.
    Q_PROPERTY(QString failureText READ failureText NOTIFY changed)
    Q_PROPERTY(QString greeting READ greeting NOTIFY changed)
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    Q_PROPERTY(QString streakText READ streakText NOTIFY changed)
    Q_PROPERTY(QString averageText READ averageText NOTIFY changed)
    Q_PROPERTY(QString rankText READ rankText NOTIFY changed)
    Q_PROPERTY(QString pointsText READ pointsText NOTIFY changed)
    Q_PROPERTY(QVariantList examCards READ examCards CONSTANT)
    // The student's unfinished mock run ("UTME • 2/4"), offered to resume; empty when none.
    Q_PROPERTY(QString mockRunTitle READ mockRunTitle NOTIFY mockRunChanged)

public:

    explicit DashboardScreenState(QObject *parent = nullptr);

    LoadStatus::Value status() const { return m_status; }
    QString failureText() const { return m_failureText; }
    QString displayName() const { return m_displayName; }
    QString greeting() const;
    int streakDays() const { return m_streakDays; }
    QString streakText() const;
    QString averageText() const { return m_averageText; }
    QString rankText() const { return m_rankText; }
    QString pointsText() const { return m_pointsText; }
    QVariantList examCards() const;
    QString mockRunTitle() const { return m_mockRunTitle; }
    // Reads again whether a mock run waits; the tab calls it each time it is shown.
    Q_INVOKABLE void checkMockRun();
    Q_INVOKABLE void resumeMockRun();

    // The first load, once; the shell creates the tab when it opens.
    Q_INVOKABLE void start();
    // Pull-to-refresh and "Retry".
    Q_INVOKABLE void refresh();
    // Opens the exam body's mastery dashboard, or the Post-UTME university list.
    Q_INVOKABLE void openExamCard(int index);
    QCoro::Task<void> refreshTask();
    static QCoro::Task<DashData> load();

    // Figures of a loaded DashData, worked out against the given moment.
    void show(const DashData &data, const QDateTime &now = QDateTime::currentDateTime());

    static QString displayNameOf(const Json &profile);
    // The first key holding a number, or text that reads as a finite decimal.
    static std::optional<double> pickNum(const std::optional<Json> &map, const QStringList &keys);
    // Mean of the entries' numeric "percent"; 0 when there is none.
    static double localAvg(const std::vector<Json> &history);
    // An ISO 8601 date-time; with a zone it is converted to local time.
    static std::optional<QDateTime> parseTs(const QString &text);
    // Consecutive local calendar days with an attempt, ending today or yesterday.
    static int computeStreakDays(const std::vector<Json> &history, const QDateTime &now = QDateTime::currentDateTime());

signals:
    void changed();
    void mockRunChanged();

private:
    LoadStatus::Value m_status = LoadStatus::Loading;
    QString m_failureText;
    bool m_started = false;
    RequestScope m_requests;
    QString m_displayName;
    int m_streakDays = 0;
    QString m_averageText;
    QString m_rankText;
    QString m_pointsText;
    QString m_mockRunTitle;
};

} // namespace zorvane
