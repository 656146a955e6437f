// Every endpoint family, as the screen or session that uses it, against a
// service that answers with everything a broken or hostile one might send.
// Each must end in a state a student can read (an error with its text, or an
// empty or plain list) within its deadline, and never crash.
#include "core/errors/errors.h"
#include "core/services/api_service.h"
#include "core/services/token_store.h"
#include "core/session/app_session.h"
#include "features/dashboard/dashboard_screen_state.h"
#include "features/exam/paper_list_screen_state.h"
#include "features/mock/post_utme_university_screen_state.h"
#include "support/await.h"
#include "support/hostile_replies.h"
#include "support/scripted_server.h"
#include "support/test_env.h"

#include <QElapsedTimer>
#include <QtTest>
#include <functional>

using namespace zorvane;
using zorvane::test::ScriptedServer;

namespace {

// Short, so a trickling answer ends the test in seconds rather than a minute.
constexpr int kDeadlineMs = 3000;

struct Family
{
    QByteArray method;
    QByteArray path;
    // Other endpoints the screen needs answered well before it reaches this one.
    std::function<void(ScriptedServer &)> prepare;
    // Drives the family's screen or call; what it ends showing.
    std::function<QString()> run;
};

template<typename State>
QString settle(State &state, const std::function<QString(State &)> &outcome)
{
    // The deadline bounds each request; a screen may make two (answer, then its cache).
    QElapsedTimer waited;
    waited.start();
    while (state.status() == LoadStatus::Loading && waited.elapsed() < 3 * kDeadlineMs)
        QTest::qWait(20);
    return state.status() == LoadStatus::Loading ? QStringLiteral("stuck loading") : outcome(state);
}

QString failureOf(const std::function<void()> &call)
{
    try {
        call();
        return QStringLiteral("ready");
    } catch (const std::exception &e) {
        return QStringLiteral("error: ") + displayText(e);
    }
}

const QList<QPair<QByteArray, Family>> &families()
{
    static const QList<QPair<QByteArray, Family>> list{
        {"profile", {"GET", "/api/me", nullptr, [] { return failureOf([] { test::await(AppSession::refreshMe()); }); }}},
        {"subjects", {"GET", "/api/subjects/UTME", nullptr, [] { return failureOf([] { test::await(ApiService::fetchSubjects("UTME")); }); }}},
        {"paper list", {"GET", "/api/papers/subject/Physics/UTME", nullptr, [] {
             PaperListScreenState s;
             s.setExamBody("UTME");
             s.setSubject("Physics");
             s.load();
             return settle<PaperListScreenState>(s, [](PaperListScreenState &st) {
                 return st.status() == LoadStatus::Failed ? QStringLiteral("error: ") + st.error()
                                                                    : QStringLiteral("list of %1").arg(st.papers().size());
             });
         }}},
        {"paper", {"GET", "/api/paper/1", nullptr, [] { return failureOf([] { test::await(ApiService::fetchPaper(1)); }); }}},
        {"patterns", {"GET", "/api/post-utme/patterns", nullptr, [] {
             PostUtmeUniversityScreenState s;
             s.load();
             return settle<PostUtmeUniversityScreenState>(s, [](PostUtmeUniversityScreenState &st) {
                 return st.status() == LoadStatus::Failed ? QStringLiteral("error")
                                                                             : QStringLiteral("list of %1").arg(st.universities().size());
             });
         }}},
        {"summary", {"GET", "/api/student/analytics/summary",
                     [](ScriptedServer &server) { server.onJson("GET", "/api/me", 200, R"({"id":1,"name":"Ada"})"); }, [] {
             DashboardScreenState s;
             s.start();
             return settle<DashboardScreenState>(s, [](DashboardScreenState &st) {
                 return st.status() == LoadStatus::Failed ? QStringLiteral("error: ") + st.failureText()
                                                                    : QStringLiteral("shown: ") + st.averageText();
             });
         }}},
        {"attempts", {"GET", "/api/student/attempts", nullptr, [] { return failureOf([] { test::await(ApiService::studentAttempts()); }); }}},
        {"review", {"GET", "/api/attempts/5/review", nullptr, [] { return failureOf([] { test::await(ApiService::reviewAttempt(5)); }); }}},
    };
    return list;
}

const QList<QPair<QByteArray, test::HostileKind>> &kinds()
{
    static const QList<QPair<QByteArray, test::HostileKind>> list = test::hostileKinds();
    return list;
}

} // namespace

class TstHostileService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ApiService::setDefaultDeadline(kDeadlineMs); }
    void cleanupTestCase() { ApiService::setDefaultDeadline(ApiService::kDefaultDeadlineMs); }
    void init()
    {
        QVERIFY(test::startScriptedService(m_env, m_server));
        test::await(TokenStore::save("tok-123"));
        AppSession::reset();
    }
    void cleanup()
    {
        m_server.reset();
        m_env.reset();
    }

    void everyFamilyEndsReadable_data()
    {
        QTest::addColumn<QByteArray>("family");
        QTest::addColumn<QByteArray>("kind");
        for (const auto &[family, f] : families())
            for (const auto &[kind, k] : kinds())
                QTest::addRow("%s, %s", family.constData(), kind.constData()) << family << kind;
    }
    void everyFamilyEndsReadable()
    {
        QFETCH(QByteArray, family);
        QFETCH(QByteArray, kind);
        Family f;
        for (const auto &[name, each] : families())
            if (name == family)
                f = each;
        test::HostileKind k;
        for (const auto &[name, each] : kinds())
            if (name == kind)
                k = each;
        if (f.prepare)
            f.prepare(*m_server);
        m_server->on(f.method, f.path, k.reply);

        const QString outcome = f.run();
        qInfo().noquote() << family << "×" << kind << "->" << outcome.left(120);
        QVERIFY2(!outcome.isEmpty() && outcome != "stuck loading", qPrintable(outcome));
        // A broken answer is never shown as data: an error, or nothing listed.
        // The Home tab alone shows the device's own figures in its place.
        if (!k.mayShow)
            QVERIFY2(outcome.startsWith("error") || outcome == "list of 0" || (family == "summary" && outcome.startsWith("shown: ")),
                     qPrintable(outcome));
        if (outcome.startsWith("error: ")) {
            QVERIFY2(outcome.size() > 7 && outcome.size() < 300, qPrintable(outcome));
            QVERIFY2(k.says.isEmpty() || outcome.contains(k.says), qPrintable(outcome));
        }
    }

private:
    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<ScriptedServer> m_server;
};

QTEST_MAIN(TstHostileService)
#include "tst_hostile_service.moc"
