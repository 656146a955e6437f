// Against the real stand-in service: a new student sits two UTME papers, then
// the home dashboard, the analytics tab and the UTME mastery dashboard show them.
#include "support/await.h"
#include "support/demo_service.h"
#include "core/models/paper.h"
#include "core/services/api_service.h"
#include "core/services/attempt_history_store.h"
#include "core/session/app_session.h"
#include "features/analytics/analytics_screen_state.h"
#include "features/dashboard/dashboard_screen_state.h"
#include "features/dashboard/exam_dashboard_screen_state.h"
#include "support/test_env.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>
#include <cmath>

using namespace zorvane;
using zorvane::test::await;

class TstProgressE2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString started = m_service.start(QStringLiteral(ZORVANE_SERVICE_EXE), ZORVANE_CONTENT_DIR);
        QVERIFY2(started.isEmpty(), qPrintable(started));

        // A new student, so the history and the service's figures hold only what this test sits.
        await(ApiService::registerAccount("progress.e2e@example.ng", "Amaka Eze", "a-long-pass-2026", "08030000000"));
        await(AppSession::signIn("progress.e2e@example.ng", "a-long-pass-2026"));
        QVERIFY(AppSession::userId());
    }
    void cleanupTestCase()
    {
        m_service.stop();
    }

    void twoPapersShowEverywhere()
    {
        const qint64 userId = *AppSession::userId();
        AnalyticsScreenState analytics;
        analytics.start();
        QTRY_VERIFY(!analytics.loading());
        QVERIFY(!analytics.hasEntries());

        const double physics = sit("Physics", 3);
        const double maths = sit("Mathematics", 5);
        QCOMPARE(AttemptHistoryStore::readAll(userId).size(), size_t(2));

        // Home: the service's average, rank and points, and today's streak.
        const Json summary = await(ApiService::analyticsSummary());
        QCOMPARE(json::at(summary, "attempts_count").get<int>(), 2);
        DashboardScreenState home;
        home.start();
        QTRY_COMPARE(home.status(), LoadStatus::Ready);
        QCOMPARE(home.greeting(), QString("Hi, Amaka! 👋"));
        const double avg = json::at(summary, "avg").get<double>();
        QVERIFY(std::fabs(avg - (physics + maths) / 2) < 0.06);
        QCOMPARE(home.averageText(), QString::number(std::lround(avg)) + "%");
        QCOMPARE(home.rankText(), "#" + QString::number(json::at(summary, "rank").get<qint64>()));
        QVERIFY(json::at(summary, "points").get<qint64>() > 0);
        QCOMPARE(home.pointsText(), QString::number(json::at(summary, "points").get<qint64>()));
        QCOMPARE(home.streakText(), QString("1 Day Streak!"));

        // Analytics: both attempts after a refresh, newest first.
        analytics.refresh();
        QTRY_VERIFY(!analytics.loading());
        QCOMPARE(analytics.entryCount(), 2);
        QCOMPARE(analytics.recent().first().toMap().value("title").toString(), QString("Mathematics - UTME"));
        QCOMPARE(analytics.average(), (physics + maths) / 2);
        QVERIFY(analytics.weakestTopic() != "No data yet");

        // The UTME dashboard: each subject's mastery as the service computes it.
        ExamDashboardScreenState utme;
        utme.setExamBody("UTME");
        utme.start();
        QTRY_VERIFY(!utme.refreshing());
        QVERIFY(utme.subjectTitles().contains("Physics"));
        QVERIFY(utme.subjectTitles().contains("Chemistry"));
        // The service rounds its figure to one decimal.
        QVERIFY(std::fabs(utme.fraction("Physics").value_or(-1) * 100 - physics) < 0.051);
        QVERIFY(std::fabs(utme.fraction("Mathematics").value_or(-1) * 100 - maths) < 0.051);
        QCOMPARE(utme.fraction("Chemistry"), std::optional<double>(0.0));
    }

private:
    // Starts and submits the subject's first UTME paper with the first `right`
    // questions answered correctly and one more answered wrongly, records it in
    // the history as the result screen does, and gives its percent.
    double sit(const QString &subject, int right)
    {
        const std::vector<PaperPtr> papers = await(ApiService::fetchSubPapers(subject, "UTME"));
        if (papers.empty())
            return -1;
        const PaperPtr list = papers.front();
        const PaperPtr paper = await(ApiService::fetchPaper(list->id));
        const qint64 attemptId = await(ApiService::startAttempt(paper->id));
        AnswerMap answers;
        Json topics = Json::object();
        for (int i = 0; i <= right && i < int(paper->questions.size()); ++i) {
            const Json &q = paper->questions[size_t(i)];
            const QString key = QString::fromStdString(json::readText(q, "answer"));
            const QString wrong = key == "A" ? "B" : "A";
            answers.set(json::readInt(json::at(q, "number"), i + 1), i < right ? key : wrong);
            topics[questionTopic(q).toStdString()] = i < right ? 100 : 0;
        }
        await(ApiService::submitAttempt(answers, attemptId, 90));
        const double percent = double(paper->calculateScore(answers)) / double(paper->questions.size()) * 100.0;
        const Json entry{{"attempt_id", std::to_string(attemptId)}, {"percent", percent},
                         {"subject", paper->subject.toStdString()}, {"exam_body", paper->examBody.toStdString()},
                         {"year", std::to_string(paper->year)}, {"ts", AttemptHistoryStore::timestampNow().toStdString()},
                         {"topic_scores", topics}};
        AttemptHistoryStore::add(entry, *AppSession::userId());
        QTest::qWait(5);  // distinct stamps, so the order is certain
        return percent;
    }

    test::TestEnv m_env;
    test::DemoService m_service;
};

QTEST_GUILESS_MAIN(TstProgressE2e)
#include "tst_progress_e2e.moc"
