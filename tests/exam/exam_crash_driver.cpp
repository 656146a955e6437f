// A student who never stops: sits a paper on the real preference store, answering
// and moving at random, and reports every step on stdout. tst_exam_crash kills it
// at random moments and checks that what it reported survived.
//
//   exam_crash_driver <data dir> <objective|theory> <seed>
//   exam_crash_driver <data dir> submit <seed> <service origin> <fresh|resume>
//
// Lines written:
//   RESTORED <json>            what the screen shows after start-up
//   DO <json> / DONE           an action begun, and finished (its save returned)
//   FINISH                     (submit) FINISH is about to be pressed
//   RESULT                     (submit) the result screen replaced the exam
//   CLEAN                      (submit) no saved exam and nothing left to send
//
// In submit mode a fresh run answers every question of the service's paper 1000
// and presses FINISH; a resume run does what the app does at start-up: it sends
// what waits in the outbox and, when an exam was saved, reopens and finishes it.

#include "core/models/paper.h"
#include "core/models/paper_ref.h"
#include "core/navigation/navigator.h"
#include "core/services/api_service.h"
#include "core/services/exam_state_store.h"
#include "core/services/preferences.h"
#include "core/session/submission_outbox.h"
#include "core/services/token_store.h"
#include "features/exam/session/exam_screen_state.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>
#include <limits>
#include <random>

using namespace zorvane;

namespace {

constexpr int QuestionCount = 40;

PaperRef objectivePaper()
{
    Json questions = Json::array();
    for (int i = 1; i <= QuestionCount; ++i)
        questions.push_back({{"number", i}, {"question", "Q" + std::to_string(i)},
                             {"options", {{"A", "a"}, {"B", "b"}, {"C", "c"}, {"D", "d"}, {"E", "e"}}}, {"answer", "A"}});
    Json doc = {{"id", 71}, {"exam_body", "UTME"}, {"subject", "Physics"}, {"year", 2021}, {"duration_minutes", 60},
                {"paper_type", "Objective"}, {"sections", {{{"questions", questions}}}}};
    return PaperRef(std::make_shared<const Paper>(Paper::fromJson(doc)));
}

PaperRef theoryPaper()
{
    Json questions = Json::array();
    for (int i = 1; i <= 6; ++i)
        questions.push_back({{"number", i}, {"question", "Explain " + std::to_string(i)},
                             {"sub_questions", {{{"label", "a"}}, {{"label", "b"}, {"children", {{{"label", "i"}}, {{"label", "ii"}}}}}}}});
    Json doc = {{"id", 72}, {"exam_body", "WAEC"}, {"subject", "Biology"}, {"year", 2020}, {"duration_minutes", 90},
                {"paper_type", "Theory"}, {"sections", {{{"questions", questions}}}}};
    return PaperRef(std::make_shared<const Paper>(Paper::fromJson(doc)));
}

void say(const std::string &line)
{
    fputs(line.c_str(), stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

Json shown(const ExamScreenState &exam)
{
    Json answers = Json::object();
    for (const auto &[number, letter] : exam.answers())
        answers[std::to_string(number)] = letter.toStdString();
    Json theory = Json::object();
    for (const auto &[key, text] : exam.theoryAnswers())
        theory[key.toStdString()] = text.toStdString();
    return {{"index", exam.currentIndex()}, {"answers", answers}, {"theory", theory}};
}

PaperRef servicePaper()
{
    Json questions = Json::array();
    for (int i = 1; i <= 10; ++i)
        questions.push_back({{"number", i}, {"question", "Q" + std::to_string(i)},
                             {"options", {{"A", "a"}, {"B", "b"}, {"C", "c"}, {"D", "d"}}}, {"answer", "A"}});
    Json doc = {{"id", 1000}, {"exam_body", "UTME"}, {"subject", "English"}, {"year", 2021}, {"duration_minutes", 60},
                {"paper_type", "Objective"}, {"sections", {{{"questions", questions}}}}};
    return PaperRef(std::make_shared<const Paper>(Paper::fromJson(doc)));
}

int submitMode(QCoreApplication &app, const QDir &dir, std::mt19937 &random, const QString &origin, bool fresh)
{
    ApiService::setOrigin(origin);
    TokenStore::setBackend(TokenStore::Backend::File);
    TokenStore::setFilePath(dir.filePath(QStringLiteral("auth_token")));
    // Every entry is due at once: the test, not the clock, decides when to stop.
    SubmissionOutbox::setClock([] { return std::numeric_limits<qint64>::max() / 2; });
    Navigator::instance()->pushAndRemoveAll(QStringLiteral("exam"));
    bool resultShown = false;
    QObject::connect(Navigator::instance(), &Navigator::stackChanged, [&resultShown] {
        if (!resultShown && Navigator::instance()->currentRoute() == QLatin1String("examResult")) {
            resultShown = true;
            say("RESULT");
        }
    });

    auto exam = std::make_unique<ExamScreenState>();
    exam->setTimerEnabled(false);
    exam->setPaper(servicePaper());
    const ExamScope scope{QStringLiteral("guest"), SittingKind::Practice, 1000};
    const bool saved = ExamStateStore::restore(scope).has_value();
    if (!fresh)
        SubmissionOutbox::flush();
    if (fresh || saved) {
        auto sit = [](ExamScreenState *exam, std::mt19937 *random, bool fresh) -> QCoro::Task<void> {
            co_await exam->startTask();
            if (fresh) {
                for (int i = 0; i < exam->questionCount(); ++i) {
                    exam->jumpTo(i);
                    exam->choose(QString(QChar(char('A' + (*random)() % 4))));
                }
                exam->jumpTo(exam->questionCount() - 1);
            }
            say("FINISH");
            co_await exam->submitExam();
        };
        sit(exam.get(), &random, fresh);
    }
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if ((fresh || saved) && !resultShown)
            return;
        try {
            if (ExamStateStore::restore(scope) || !SubmissionOutbox::entries().empty()) {
                SubmissionOutbox::flush();
                return;
            }
        } catch (const std::exception &) {
            return;
        }
        say("CLEAN");
        app.exit(0);
    });
    poll.start();
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 6 && args[2] == QLatin1String("submit")) {
        if (!Preferences::open(QDir(args[1]).filePath(QStringLiteral("preferences.sqlite"))))
            return 3;
        std::mt19937 random(args[3].toUInt());
        return submitMode(app, QDir(args[1]), random, args[4], args[5] == QLatin1String("fresh"));
    }
    if (args.size() != 4) {
        fprintf(stderr, "usage: exam_crash_driver <data dir> <objective|theory> <seed>\n");
        return 2;
    }
    const QDir dir(args[1]);
    const bool theory = args[2] == QLatin1String("theory");
    std::mt19937 random(args[3].toUInt());

    if (!Preferences::open(dir.filePath(QStringLiteral("preferences.sqlite"))))
        return 3;
    // No token: the attempt start fails at once without any traffic.
    TokenStore::setBackend(TokenStore::Backend::File);
    TokenStore::setFilePath(dir.filePath(QStringLiteral("no_token")));

    ExamScreenState exam;
    exam.setTimerEnabled(false);
    exam.setPaper(theory ? theoryPaper() : objectivePaper());
    exam.start(); // restoring happens before its first suspension
    say("RESTORED " + shown(exam).dump());

    const QStringList letters{"A", "B", "C", "D", "E"};
    QTimer step;
    step.setInterval(0);
    QObject::connect(&step, &QTimer::timeout, [&] {
        const int roll = int(random() % 10);
        Json action;
        if (roll < 6) {
            if (theory) {
                const QStringList keys = ExamScreenState::theoryKeysForQuestion(
                    exam.paper().paper()->questions.at(size_t(exam.currentIndex())));
                const QString key = keys.at(int(random() % keys.size()));
                // Long enough that a torn write would show.
                const QString text = QStringLiteral("answer %1 ").arg(random()).repeated(int(1 + random() % 40));
                action = {{"theory", key.toStdString()}, {"text", text.toStdString()}};
                say("DO " + action.dump());
                exam.setTheoryAnswer(key, text);
            } else {
                const QString letter = letters.at(int(random() % letters.size()));
                const int number = exam.currentIndex() + 1;
                action = {{"answer", std::to_string(number)}, {"letter", letter.toStdString()}};
                say("DO " + action.dump());
                exam.choose(letter);
            }
        } else {
            const int target = int(random() % exam.questionCount());
            action = {{"move", target}};
            say("DO " + action.dump());
            exam.jumpTo(target);
        }
        say("DONE");
    });
    step.start();
    return app.exec(); // until killed
}
