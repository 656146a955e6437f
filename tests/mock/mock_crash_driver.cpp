// A student sitting a four-subject mock on the real store against the real
// service, answering, moving and letting time pass at random, and reporting
// every step on stdout. tst_mock_crash kills it at random moments, starts it
// again to resume, and checks that the run ends with every subject once.
//
//   mock_crash_driver <data dir> <service origin> <seed> <fresh|resume> <paper ids, comma-separated>
//
// Lines written:
//   STARTED                               the run is saved: from here on it resumes
//   SUBJECT <index> <paper id>            a subject's questions are on screen
//   ANSWER <paper id> <own number> <L>    a choice was made and saved
//   REPORT <json>                         the report opened: [{"paperId", "answers": {own: letter}}]
//   NORUN                                 (resume) no run was left to resume
//   DONE                                  nothing is left to send; the driver exits

#include "core/models/paper.h"
#include "core/models/paper_ref.h"
#include "core/navigation/navigator.h"
#include "core/services/api_service.h"
#include "core/services/preferences.h"
#include "core/services/token_store.h"
#include "core/session/app_session.h"
#include "core/session/mock_run_store.h"
#include "core/session/submission_outbox.h"
#include "features/exam/session/exam_screen_state.h"
#include "features/mock/utme_mock_session_screen_state.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>

using namespace zorvane;

namespace {

void say(const std::string &line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class Student : public QObject
{
public:
    Student(UTMEMockSessionScreenState *session, std::mt19937 &random) : m_session(session), m_random(random)
    {
        connect(session, &UTMEMockSessionScreenState::subjectChanged, this, &Student::follow);
        connect(&m_step, &QTimer::timeout, this, &Student::act);
        m_step.setInterval(2);
        follow();
    }

private:
    // As the session's page does: an exam screen for each subject's questions.
    void follow()
    {
        if (m_session->loading() || !m_session->paper().valid()) {
            m_step.stop();
            if (m_exam)
                m_exam.release()->deleteLater();
            return;
        }
        if (m_exam && m_exam->paper() == m_session->paper())
            return;
        if (m_exam)
            m_exam.release()->deleteLater();
        m_exam = std::make_unique<ExamScreenState>();
        m_exam->setTimerEnabled(false);
        m_exam->setMockMode(true);
        m_exam->setSitting(QStringLiteral("mock"));
        m_exam->setRun(m_session->runId());
        m_exam->setEmbedded(true);
        m_exam->setMinutes(m_session->currentMinutes());
        m_exam->setSecondsAllowed(m_session->currentSecondsAllowed());
        m_exam->setPaper(m_session->paper());
        m_session->attachExam(m_exam.get());
        say("SUBJECT " + std::to_string(m_session->currentIndex()) + " " + std::to_string(m_session->paper().id()));
        auto begin = [](ExamScreenState *exam, QTimer *step) -> QCoro::Task<void> {
            co_await exam->startTask();
            step->start();
        };
        begin(m_exam.get(), &m_step);
    }

    void act()
    {
        ExamScreenState *exam = m_exam.get();
        if (!exam || exam->submitting())
            return;
        const bool last = m_session->currentIndex() >= int(m_session->plan().subjects.size()) - 1;
        if (exam->dialog() == ExamScreenState::IncompleteExam && !last) {
            exam->submitAnyway(); // time is up on this subject: on to the next
            return;
        }
        const unsigned roll = m_random() % 100;
        if (roll < 40 && exam->dialog() == ExamScreenState::NoDialog) {
            exam->jumpTo(int(m_random() % unsigned(exam->questionCount())));
            const QString letter(QChar(char('A' + m_random() % 4)));
            const Json &record = exam->paper().paper()->questions[std::size_t(exam->currentIndex())];
            exam->choose(letter);
            say("ANSWER " + std::to_string(exam->paper().id()) + " "
                + std::to_string(serviceQuestionNumber(record).value_or(-1)) + " " + letter.toStdString());
        } else if (roll < 97 || last) {
            // A second passes on both clocks; on the last subject the run's clock ends it.
            exam->tick();
            m_session->tick();
        } else {
            exam->reviewBeforeSubmitting();
            exam->submitFromSummary();
        }
    }

    UTMEMockSessionScreenState *m_session;
    std::mt19937 &m_random;
    std::unique_ptr<ExamScreenState> m_exam;
    QTimer m_step;
};

QString reportOf(const QVariantList &results)
{
    Json report = Json::array();
    for (const QVariant &v : results) {
        const QVariantMap r = v.toMap();
        const PaperRef paper = r.value(QStringLiteral("paper")).value<PaperRef>();
        Json answers = Json::object();
        for (const QVariant &pair : r.value(QStringLiteral("answers")).toList()) {
            const QVariantList p = pair.toList();
            const qint64 shown = p.value(0).toLongLong();
            qint64 own = -1;
            if (paper.valid())
                for (const Json &q : paper.paper()->questions)
                    if (questionNumber(q) == shown)
                        own = serviceQuestionNumber(q).value_or(-1);
            answers[std::to_string(own)] = p.value(1).toString().toStdString();
        }
        report.push_back({{"paperId", paper.valid() ? paper.id() : -1}, {"answers", answers}});
    }
    return QString::fromStdString(report.dump());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6)
        return 2;
    const QDir dir(args[1]);
    if (!Preferences::open(dir.filePath(QStringLiteral("preferences.sqlite"))))
        return 3;
    ApiService::setOrigin(args[2]);
    TokenStore::setBackend(TokenStore::Backend::File);
    TokenStore::setFilePath(dir.filePath(QStringLiteral("auth_token")));
    // Every entry is due at once: the test, not the clock, decides when to stop.
    SubmissionOutbox::setClock([] { return std::numeric_limits<qint64>::max() / 2; });
    std::mt19937 random(args[3].toUInt());
    const bool fresh = args[4] == QLatin1String("fresh");
    MockPlan plan;
    plan.examBody = QStringLiteral("UTME");
    int n = 0;
    for (const QString &id : args[5].split(QLatin1Char(',')))
        plan.subjects.push_back({QStringLiteral("Subject %1").arg(++n), 1, id.toLongLong(), 6});

    std::unique_ptr<UTMEMockSessionScreenState> session;
    std::unique_ptr<Student> student;
    bool reported = false;
    QObject::connect(Navigator::instance(), &Navigator::stackChanged, [&] {
        if (!reported && Navigator::instance()->currentRoute() == QLatin1String("utmeMockSummary")) {
            reported = true;
            say("REPORT " + reportOf(Navigator::instance()->entries().back().args.value(QStringLiteral("results")).toList()).toStdString());
        }
    });
    // Whatever waits in the outbox goes, as at every start of the app.
    QTimer flusher;
    flusher.setInterval(100);
    QObject::connect(&flusher, &QTimer::timeout, [&] {
        try {
            if (!SubmissionOutbox::entries().empty()) {
                SubmissionOutbox::flush();
                return;
            }
        } catch (const std::exception &) {
            return;
        }
        if (reported || !session) {
            say("DONE");
            app.exit(0);
        }
    });
    auto begin = [&]() -> QCoro::Task<void> {
        try {
            co_await AppSession::refreshMe();
        } catch (const std::exception &) {
        }
        Navigator::instance()->pushAndRemoveAll(QStringLiteral("shell"));
        Navigator::instance()->push(QStringLiteral("utmeMockSession"));
        if (!fresh && !MockRunStore::load(MockRunStore::currentUser())) {
            say("NORUN");
        } else {
            session = std::make_unique<UTMEMockSessionScreenState>();
            session->setTimerEnabled(false);
            if (fresh)
                session->setPlan(plan);
            else
                session->setResume(true);
            session->start();
            say("STARTED");
            student = std::make_unique<Student>(session.get(), random);
        }
        flusher.start();
    };
    begin();
    return app.exec();
}
