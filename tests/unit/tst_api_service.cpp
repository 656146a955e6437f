/*
 * Exercises the API client, mostly over real HTTP against a scripted server in the same process:
 * statuses, body decoding, token handling, redirects and an address that becomes known late. A
 * typical test scripts an answer by method and path, runs the client's coroutine to its end with
 * test::await, then checks the value or the text of the thrown error. Where a request must not
 * leave the app, the server's request count is checked too, since an exception alone would not
 * prove it. The status, message and charset rules also have tests that call the client's static
 * helpers directly, without a request. The client's origin and the stored token are shared state,
 * so a test sets them before it builds headers or sends.
 */
#include "support/await.h"
#include "core/errors/errors.h"
#include "core/models/paper.h"
#include "core/services/api_service.h"
#include "core/services/token_store.h"
#include "support/scripted_server.h"
#include "support/test_env.h"

#include <QCoroTask>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

using namespace zorvane;
using zorvane::test::ScriptedServer;

// QtTest runs init before and cleanup after every test function and every data row. Each row
// therefore meets a new server whose count starts at zero, which the requestCount checks rely on.
class TstApiService : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // A failed check in init makes QtTest skip the test body, so the tests use m_server
        // without testing it for null.
        QVERIFY(test::startScriptedService(m_env, m_server));
    }
    void cleanup()
    {
        // The server goes before the environment, the same order the destructors would take, as
        // m_server is declared after m_env.
        m_server.reset();
        m_env.reset();
    }

    void statusRule_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("passes");
        // The rows sit on the edges of the passing range: 200 and 299 are its ends, 199 and 300
        // the nearest values outside it.
        QTest::newRow("200") << 200 << true;
        QTest::newRow("204") << 204 << true;
        QTest::newRow("299") << 299 << true;
        QTest::newRow("199") << 199 << false;
        QTest::newRow("300") << 300 << false;
        QTest::newRow("503") << 503 << false;
    }
    void statusRule()
    {
        QFETCH(int, status);
        QFETCH(bool, passes);
        // With no body there is no message to quote, so the error must fall back to the status
        // text, for example "Request failed (503)."
        HttpResponse r{status, QByteArray(), QByteArray()};
        try {
            ApiService::throwIfBad(r);
            // Both outcomes are checked: a return for 300 fails on the next line, and a throw for
            // 204 fails in the handler.
            QVERIFY(passes);
        } catch (const ApiException &e) {
            QVERIFY(!passes);
            QCOMPARE(e.statusCode(), status);
            QCOMPARE(e.message(), QStringLiteral("Request failed (%1).").arg(status));
        }
    }

    // Each body travels through the real client so the charset rule is the one in force.
    void failureMessage_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        // Values must follow the order and types of the columns above. A plain string literal is
        // stored as a QString, while the byte columns need an explicit QByteArray.
        QTest::newRow("message text") << 422 << QByteArray("application/json") << QByteArray(R"({"message":"The email has already been taken."})")
                                      << "The email has already been taken.";
        // A null message counts as no message and gives the status text, whereas a number, as in
        // the next row, is turned into its digits.
        QTest::newRow("message null") << 404 << QByteArray("application/json") << QByteArray(R"({"message":null})") << "Request failed (404).";
        QTest::newRow("message number") << 400 << QByteArray("application/json") << QByteArray(R"({"message":42})") << "42";
        QTest::newRow("html page") << 500 << QByteArray("text/html") << QByteArray("<html><body>Oops</body></html>") << "Request failed (500).";
        // JSON without a charset is read as UTF-8, so c3 a9 becomes one é; read as Latin-1 it
        // would show as two characters. When editing these literals, note that a \x escape
        // swallows every hex digit after it, so the next letter must not be one of a to f.
        QTest::newRow("accented json without charset") << 422 << QByteArray("application/json")
                                                       << QByteArray("{\"message\":\"Num\xc3\xa9ro d\xc3\xa9j\xc3\xa0 pris\"}")
                                                       << QString::fromUtf8("Numéro déjà pris");
        // Here the named charset overrides the JSON default: a lone e9 is é in ISO-8859-1 but
        // broken UTF-8.
        QTest::newRow("latin-1 with charset named") << 422 << QByteArray("application/json; charset=ISO-8859-1")
                                                    << QByteArray("{\"message\":\"Caf\xe9 ferm\xe9\"}") << QString::fromUtf8("Café fermé");
        // The byte ff cannot occur in UTF-8. The decoding error must not escape in place of the
        // refusal, so the status text is expected.
        QTest::newRow("malformed utf-8") << 422 << QByteArray("application/json") << QByteArray("{\"message\":\"bad \xff\xfe\"}")
                                         << "Request failed (422).";
        // The word is an element of a list here, not a key of an object, so it is not taken as the
        // message.
        QTest::newRow("array body") << 409 << QByteArray("application/json") << QByteArray(R"(["message"])") << "Request failed (409).";
        QTest::newRow("no content type") << 418 << QByteArray() << QByteArray(R"({"message":"teapot"})") << "teapot";
    }
    void failureMessage()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        m_server->onJson("GET", "/api/thing", status, body, contentType);
        // A failure status comes back from send as an ordinary response; turning it into an
        // exception is the separate step of throwIfBad.
        const HttpResponse r = test::await(ApiService::send(HttpMethod::Get, ApiService::apiUrl({"thing"}), ApiService::headers()));
        QCOMPARE(r.statusCode, status);
        try {
            ApiService::throwIfBad(r);
            QFAIL("a failure status passed");
        } catch (const ApiException &e) {
            QCOMPARE(e.statusCode(), status);
            QCOMPARE(e.message(), expected);
            QCOMPARE(displayText(e), expected);
        }
    }

    // The helper takes text that is already decoded and knows no status, so it reports absence and
    // leaves the fallback text to its caller.
    void tryLaravelMessage_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("expected"); // "<none>" for absent
        QTest::newRow("text") << R"({"message":"Invalid credentials"})" << "Invalid credentials";
        QTest::newRow("number") << R"({"message":7})" << "7";
        QTest::newRow("null") << R"({"message":null})" << "<none>";
        QTest::newRow("missing") << R"({"error":"x"})" << "<none>";
        QTest::newRow("not json") << "<html>" << "<none>";
        QTest::newRow("list") << R"([1])" << "<none>";
    }
    void tryLaravelMessage()
    {
        QFETCH(QString, body);
        QFETCH(QString, expected);
        // The marker keeps an absent message apart from one that is present but empty.
        QCOMPARE(ApiService::tryLaravelMessage(body).value_or("<none>"), expected);
    }

    void charsetRule_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("fails");
        QTest::newRow("json defaults to utf-8") << QByteArray("application/json") << QByteArray("\xc3\xa9") << QString::fromUtf8("é") << false;
        // The same two bytes as in the row above, but without a content type each byte becomes a
        // character of its own, two in all.
        QTest::newRow("missing header is latin-1") << QByteArray() << QByteArray("\xc3\xa9") << QString::fromLatin1("\xc3\xa9") << false;
        QTest::newRow("text without charset is latin-1") << QByteArray("text/plain") << QByteArray("\xe9") << QString::fromUtf8("é") << false;
        QTest::newRow("quoted charset") << QByteArray("text/plain; charset=\"utf-8\"") << QByteArray("\xc3\xa9") << QString::fromUtf8("é") << false;
        // A charset name that is not known falls back to Latin-1 and does not fail.
        QTest::newRow("unknown charset is latin-1") << QByteArray("text/plain; charset=x-klingon") << QByteArray("\xe9") << QString::fromUtf8("é") << false;
        // In UTF-8, e9 opens a three-byte sequence, and nothing follows it. A named charset is
        // applied strictly, so this throws and puts no replacement character in the text; the
        // ASCII row fails because e9 lies above 7f.
        QTest::newRow("strict utf-8") << QByteArray("application/json; charset=utf-8") << QByteArray("\xe9") << QString() << true;
        QTest::newRow("strict ascii") << QByteArray("text/plain; charset=us-ascii") << QByteArray("\xe9") << QString() << true;
    }
    void charsetRule()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QFETCH(bool, fails);
        HttpResponse r{200, body, contentType};
        if (fails) {
            // The check fails both when nothing is thrown and when the exception is not a
            // FormatError.
            QVERIFY_THROWS_EXCEPTION(FormatError, ApiService::decodeText(r));
            return;
        }
        QCOMPARE(ApiService::decodeText(r), expected);
    }

    void missingTokenSendsNothing_data()
    {
        QTest::addColumn<QString>("stored"); // "<none>" for no token at all
        QTest::addColumn<QString>("call");
        // Four calls with two token states give eight rows. A call added here needs a branch in
        // the test's run lambda, or it falls into the last one, studentAttempts.
        for (const char *call : {"paper", "start", "review", "attempts"}) {
            QTest::addRow("no token, %s", call) << "<none>" << call;
            QTest::addRow("empty token, %s", call) << "" << call;
        }
    }
    // The service's own calls, each scripted to succeed if it were sent.
    void missingTokenSendsNothing()
    {
        QFETCH(QString, stored);
        QFETCH(QString, call);
        if (stored != "<none>")
            test::await(TokenStore::save(stored));
        m_server->onJson("GET", "/api/paper/1", 200, R"({"meta":{"id":1},"sections":[]})");
        m_server->onJson("POST", "/api/papers/9/start", 200, R"({"attempt_id": 5})");
        m_server->onJson("GET", "/api/attempts/5/review", 200, "{}");
        m_server->onJson("GET", "/api/student/attempts", 200, R"({"data":[]})");
        // The name is passed by value and nothing is captured, so the coroutine's own frame holds
        // what it needs while suspended.
        auto run = [](QString which) -> QCoro::Task<void> {
            if (which == "paper")
                co_await ApiService::fetchPaper(1);
            else if (which == "start")
                co_await ApiService::startAttempt(9);
            else if (which == "review")
                co_await ApiService::reviewAttempt(5);
            else
                co_await ApiService::studentAttempts();
        };
        try {
            test::await(run(call));
            QFAIL("an authorized request went out without a token");
        } catch (const std::exception &e) {
            QCOMPARE(displayText(e), QStringLiteral("No auth token found. Please login."));
        }
        QCOMPARE(m_server->requestCount(), 0);
    }

    void authorizedHeadersAreSent()
    {
        // The token must be saved before authHeaders runs, because that call builds the header
        // from the store.
        test::await(TokenStore::save("tok-123"));
        m_server->onJson("POST", "/api/papers/9/start", 200, R"({"attempt_id": 5})");
        const HeaderMap h = test::await(ApiService::authHeaders());
        test::await(ApiService::send(HttpMethod::Post, ApiService::apiUrl({"papers", "9", "start"}), h, QByteArray()));
        QCOMPARE(m_server->requestCount(), 1);
        const auto req = m_server->requests().first();
        QCOMPARE(req.method, QByteArray("POST"));
        QCOMPARE(req.header("authorization"), QByteArray("Bearer tok-123"));
        QCOMPARE(req.header("accept"), QByteArray("application/json"));
        QCOMPARE(req.header("content-type"), QByteArray("application/json"));
        QCOMPARE(ApiService::headers().size(), size_t(2));
        // An empty token adds no header: the count stays at the two that a call without a token
        // gives.
        QCOMPARE(ApiService::headers(QString()).size(), size_t(2));
    }

    void dataCannotChangeTheRequest()
    {
        // A subject holding "/", "#", "?" and "&" stays one path segment and one query value.
        const QString subject = QStringLiteral("Maths/Stats #1 & more?");
        // The route is registered in its plain form, so the 200 below shows that the server
        // decoded the path back to the same text. A bare "?" or "#" would have cut the path short.
        m_server->onJson("GET", "/api/papers/subject/" + subject.toUtf8() + "/UTME", 200, "[]");
        m_server->onJson("GET", "/api/learning-track", 200, "{}");
        auto r = test::await(ApiService::send(HttpMethod::Get, ApiService::apiUrl({"papers", "subject", subject, "UTME"}), ApiService::headers()));
        QCOMPARE(r.statusCode, 200);
        test::await(ApiService::send(HttpMethod::Get, ApiService::apiUrl({"learning-track"}, {{"topic", "Sets & Logic #2"}}), {}));
        const auto reqs = m_server->requests();
        QCOMPARE(reqs.size(), 2);
        // The query is taken still encoded, so an escaped "&" inside the value does not split it.
        // A bare one would end the topic at "Sets " and make a second item, which the count of one
        // rules out.
        const QUrlQuery query(QUrl(QString::fromUtf8(reqs[1].target)).query(QUrl::FullyEncoded));
        QCOMPARE(query.queryItemValue("topic", QUrl::FullyDecoded), QStringLiteral("Sets & Logic #2"));
        QCOMPARE(query.queryItems().size(), 1);
    }

    void brokenAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        // This is 600,000 bytes of valid JSON, small enough to pass the size check for lists, so
        // the nesting itself is what gets refused.
        const QByteArray deep = QByteArray(300000, '[') + QByteArray(300000, ']');
        QTest::newRow("nested a few hundred thousand deep") << 200 << deep << "The service sent an answer the app cannot read";
        // With a failing status, the unreadable body must not replace the refusal: the status text
        // is shown, not the parsing error.
        QTest::newRow("the same in a refusal's message") << 400 << QByteArray(R"({"message":)") + deep + "}"
                                                         << "Request failed (400).";
        // Flat, valid JSON of a little over 3 MiB, so its size is the one thing wrong with it.
        QTest::newRow("larger than any list") << 200 << "[\"" + QByteArray(3 * 1024 * 1024, 'a') + "\"]"
                                              << "The service sent an answer too large to read";
    }
    // Whatever the service sends, the catalogue ends in a clear error, not a crash.
    void brokenAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        m_server->onJson("GET", "/api/subjects/UTME", status, body);
        try {
            test::await(ApiService::fetchSubjects("UTME"));
            QFAIL("a broken answer was taken as a subject list");
        } catch (const std::exception &e) {
            QCOMPARE(displayText(e), shown);
        }
    }

    // The text is as long as the one brokenAnswers sees refused for a subject list, so this fails
    // if papers are ever put under the list's limit. A token is saved first because fetchPaper
    // sends nothing without one.
    void aPaperMayBeLargerThanAList()
    {
        test::await(TokenStore::save("tok-123"));
        const QByteArray text(3 * 1024 * 1024, 'a');
        m_server->onJson("GET", "/api/paper/4", 200,
                         R"({"id":4,"sections":[{"questions":[{"number":1,"question":")" + text + R"("}]}]})");
        const PaperPtr paper = test::await(ApiService::fetchPaper(4));
        QCOMPARE(paper->questions.size(), size_t(1));
    }

    // The token is the student's account: no redirect and no stored address
    // takes it to another host. Redirects within the service still work.
    void theTokenStaysWithTheService()
    {
        ScriptedServer other;
        QVERIFY(other.listen());
        // The other server would answer properly, so a redirect that was followed would make me()
        // succeed and fail the check below.
        other.onJson("GET", "/api/me", 200, R"({"id":1})");
        test::await(TokenStore::save("tok-123"));
        m_server->on("GET", "/api/me", {302, {{"Location", other.origin().toUtf8() + "/api/me"}}, {}});
        QVERIFY_THROWS_EXCEPTION(std::exception, test::await(ApiService::me()));

        const HeaderMap h = test::await(ApiService::authHeaders());
        const QUrl elsewhere(other.origin() + "/api/papers/9/start");
        // These headers carry the token, so send itself must refuse an address outside the
        // service's origin. The zero count after it covers this request and the redirect above.
        QVERIFY_THROWS_EXCEPTION(AppError, test::await(ApiService::send(HttpMethod::Post, elsewhere, h, QByteArray())));
        QCOMPARE(other.requestCount(), 0);

        // A relative Location stays on the same origin and is followed: WAEC is asked for, and the
        // list scripted for NECO comes back.
        m_server->on("GET", "/api/subjects/WAEC", {302, {{"Location", "/api/subjects/NECO"}}, {}});
        m_server->onJson("GET", "/api/subjects/NECO", 200, R"(["Physics"])");
        QCOMPARE(test::await(ApiService::fetchSubjects("WAEC")), QStringList{"Physics"});
    }

    // While the bundled service starts, requests wait for its address and then
    // go to it as they were built (path, token); a start that fails or never
    // ends lets them fail with a clear text, having sent nothing.
    void pendingOrigin_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("error");
        QTest::newRow("listening") << "listening" << "";
        QTest::newRow("failed") << "failed" << "The demo service stopped at start-up (exit code 1).";
        // In this row the timer settles nothing, so the request's own time limit ends the wait.
        QTest::newRow("silent") << "silent" << "The service did not answer in time";
    }
    void pendingOrigin()
    {
        QFETCH(QString, outcome);
        QFETCH(QString, error);
        test::await(TokenStore::save("tok-123"));
        m_server->onJson("GET", "/api/subjects/WAEC", 200, R"(["Physics"])");
        const QString origin = m_server->origin();
        ApiService::setOriginPending();
        // A failed check returns from the function at once, so a guard puts the origin back on
        // every way out, the early return included.
        const auto restore = qScopeGuard([&] { ApiService::setOrigin(origin); });
        const HeaderMap h = test::await(ApiService::authHeaders());
        const QUrl url = ApiService::apiUrl({"subjects", "WAEC"});
        // Minus one means the timer has not run; comparing with 0 later shows both that it ran and
        // that nothing had been sent by then.
        int sentBeforeSettled = -1;
        // At 300 ms the start settles well inside the request's limit of 1500 ms. The server is
        // the timer's context object, so the callback is dropped if the server is destroyed first.
        QTimer::singleShot(300, m_server.get(), [&] {
            sentBeforeSettled = m_server->requestCount();
            if (outcome == "listening")
                ApiService::setOrigin(origin);
            else if (outcome == "failed")
                ApiService::failOrigin(error);
        });
        // The request is made while the origin is still pending, and the timer can fire only once
        // await runs the event loop. The task cannot be copied, hence the moves below.
        auto request = ApiService::send(HttpMethod::Get, url, h, std::nullopt, 1500);
        if (outcome == "listening") {
            const HttpResponse r = test::await(std::move(request));
            QCOMPARE(r.statusCode, 200);
            QCOMPARE(sentBeforeSettled, 0);
            QCOMPARE(m_server->requestCount(), 1);
            QCOMPARE(m_server->requests().first().path, QByteArray("/api/subjects/WAEC"));
            QCOMPARE(m_server->requests().first().header("authorization"), QByteArray("Bearer tok-123"));
            QVERIFY(!ApiService::originPending());
            return;
        }
        try {
            test::await(std::move(request));
            QFAIL("the request did not fail");
        } catch (const TransportError &e) {
            QCOMPARE(e.textForm(), error);
        }
        QCOMPARE(m_server->requestCount(), 0);
    }

    void transportFailureIsReported()
    {
        // The address is read while the server still exists. Cleanup later resets the empty
        // pointer again, which does nothing.
        const QString origin = m_server->origin();
        m_server.reset(); // nothing listens there any more
        ApiService::setOrigin(origin);
        // With no answer there is no status, so the failure is a TransportError and not an
        // ApiException.
        QVERIFY_THROWS_EXCEPTION(TransportError, test::await(ApiService::send(HttpMethod::Get, ApiService::apiUrl({"subjects", "UTME"}), {})));
    }

private:
    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<ScriptedServer> m_server;
};

// The guiless main still provides the core application whose event loop the network calls and
// timers need, without a display.
QTEST_GUILESS_MAIN(TstApiService)
#include "tst_api_service.moc"
