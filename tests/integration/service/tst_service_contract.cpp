// Each endpoint's success and refusal shapes, as the app reads them.

#include "service_process.h"

#include <QtTest>

namespace {

// The app's reading of a paper document: fields from "meta" (else the document),
// questions from the "sections" of "content" (else the document).
struct ReadPaper {
    // Holds the paper's own fields. In the flat shape this is a copy of the whole document, so it
    // may carry "sections" as well.
    json meta;
    std::vector<json> questions;
    // Starts as an empty array rather than null, so a paper without source images gives the image
    // loop nothing to fetch.
    json sourceImages = json::array();
};

// Brings the three shapes to one form: "meta" with "content", "meta" beside "sections", and
// everything at the top. Each wrapper is looked for on its own and the document itself stands in
// when it is missing or null, so the caller need not know the shape.
ReadPaper readPaper(const json &doc) {
    ReadPaper p;
    // The contains() test has to come first: doc is const, and indexing a const json object by a
    // key it lacks is not allowed.
    p.meta = doc.contains("meta") && !doc["meta"].is_null() ? doc["meta"] : doc;
    const json &content = doc.contains("content") && !doc["content"].is_null() ? doc["content"] : doc;
    // The image list is taken from a "meta" nested inside the content, not from the fields kept in
    // p.meta. In the flat shape, and with "meta" beside "sections", the content is the document,
    // so the two are the same place.
    if (content.contains("meta") && content["meta"].is_object() && content["meta"].contains("source_images"))
        p.sourceImages = content["meta"]["source_images"];
    // Questions of all sections go into one list, in document order. A section whose "questions"
    // is missing or not an array adds nothing, so a badly shaped paper shows up as too few
    // questions rather than as an exception.
    if (content.contains("sections"))
        for (const json &s : content["sections"])
            if (s.contains("questions") && s["questions"].is_array())
                for (const json &q : s["questions"]) p.questions.push_back(q);
    return p;
}

// Option letters the question card offers, from either shape of "options".
std::vector<std::string> optionKeys(const json &options) {
    // An object such as {"A": "...", "B": "..."} gives its member names, and an array of {"key":
    // "A", ...} gives the "key" texts. Array entries without a text key are passed over, and any
    // other type, null included, gives an empty list.
    std::vector<std::string> keys;
    if (options.is_object())
        for (auto it = options.begin(); it != options.end(); ++it) keys.push_back(it.key());
    else if (options.is_array())
        for (const json &o : options)
            if (o.is_object() && o.contains("key") && o["key"].is_string()) keys.push_back(o["key"]);
    return keys;
}

// Leaves the same characters bare as JavaScript's encodeURIComponent and turns each other byte
// into % and two upper-case hex digits. Text is taken byte by byte, so a multi-byte UTF-8
// character becomes several escapes: "₦" gives %E2%82%A6.
std::string percentEncode(const std::string &s) {
    static const char *hex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: bytes from 0x80 up would be negative in a signed char, which
    // isalnum does not accept and which would index before the start of the hex table.
    for (unsigned char c : s) {
        // For "/" (0x2F) neither test holds, so the high half 2 and the low half 15 pick "2" and
        // "F", giving %2F.
        if (std::isalnum(c) || std::strchr("-_.!~*'()", c)) out += static_cast<char>(c);
        else out += {'%', hex[c >> 4], hex[c & 15]};
    }
    return out;
}

}  // namespace

// Runs the service as a separate process and speaks to it over HTTP through svc. Qt Test calls the
// private slots in the order they are declared, and a slot named x_data supplies the rows for x.
// The service keeps its accounts, attempts and grades from one slot to the next, so some checks
// rest on what earlier slots did or did not do.
class ServiceContract : public QObject {
    Q_OBJECT
    ServiceProcess svc;
    // The session of the student made in initTestCase, shared by the slots that need a signed-in
    // caller. Tests that count attempts or compare ranks sign up students of their own instead.
    std::string token;

private slots:
    // Runs before the other slots; if a check fails here, Qt Test skips them all. The address
    // registered here is also the one the "already taken" rows and the wrong-password check depend
    // on.
    void initTestCase() {
        QVERIFY2(svc.start(), svc.error.constData());
        token = svc.signUp("ngozi@example.com");
        QVERIFY(!token.empty());
    }
    // Stopping is a check too: the run fails unless stop() reports 0.
    void cleanupTestCase() { QCOMPARE(svc.stop(), 0); }

    void signUpSignInAndProfile() {
        // The address is sent with outer spaces and capitals. The sign-in below uses the trimmed
        // lower-case form, and the profile must return that form, so the service has to normalise
        // it at registration.
        const Reply reg = svc.post("/api/register", json{{"name", "Bisi Ade"}, {"email", "  Bisi@Example.com "},
                                                         {"password", "pass word 99"}, {"phone", "08030000000"}});
        QCOMPARE(reg.status, 201);
        const Reply login = svc.post("/api/login", json{{"email", "bisi@example.com"}, {"password", "pass word 99"}});
        QCOMPARE(login.status, 200);
        QVERIFY(login.body["token"].is_string());
        const std::string t = login.body["token"];
        QVERIFY(t.size() >= 32);
        // Trimming must change nothing: a token with white space at either end would not survive
        // being carried in a request header.
        QCOMPARE(t, std::string(QByteArray::fromStdString(t).trimmed().toStdString()));

        const Reply me = svc.get("/api/me", t);
        QCOMPARE(me.status, 200);
        QVERIFY(me.body["id"].is_number_integer());
        QCOMPARE(me.body["name"], json("Bisi Ade"));
        QCOMPARE(me.body["email"], json("bisi@example.com"));
        // The profile must not expose the stored password hash.
        QVERIFY(!me.body.contains("password_hash"));

        // A second sign-in issues a different token; both work.
        const std::string t2 = svc.signIn("bisi@example.com", "pass word 99");
        QVERIFY(!t2.empty() && t2 != t);
        // The first token is tried again after the second sign-in, which shows that a new session
        // does not end the older one.
        QCOMPARE(svc.get("/api/me", t).status, 200);
    }

    void registrationRefusals_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // Serialises a json body into the table. The two rows at the end bypass it because their
        // bodies are raw bytes, one of which is not JSON at all.
        const auto row = [](const char *name, const json &body, int status) {
            QTest::newRow(name) << QByteArray::fromStdString(body.dump()) << status;
        };
        const json ok{{"name", "Chi"}, {"email", "chi@example.com"}, {"password", "longenough"}, {"phone", "08011111111"}};
        // Copies the valid registration and replaces one field, so each row built with it has a
        // single reason to be refused. If the base stopped being valid, the rows would still pass
        // but prove nothing about their own field.
        auto with = [&](const char *key, const json &v) { json b = ok; b[key] = v; return b; };
        row("e-mail without @", with("email", "chi.example.com"), 422);
        row("e-mail without domain dot", with("email", "chi@example"), 422);
        row("e-mail with space", with("email", "c hi@example.com"), 422);
        // The valid base has a password of 10 characters; 7 is too short here, and the next row's
        // 200 is too long.
        row("password of 7", with("password", "1234567"), 422);
        row("password too long", with("password", std::string(200, 'p')), 422);
        row("name missing", with("name", nullptr), 422);
        row("name not text", with("name", 5), 422);
        row("e-mail already taken", with("email", "ngozi@example.com"), 422);
        // Addresses must be compared without regard to case, or one person could hold two accounts
        // that differ in capitals alone.
        row("e-mail taken in other case", with("email", "NGOZI@example.com"), 422);
        QTest::newRow("body not JSON") << QByteArray("name=chi") << 400;
        // "[]" is valid JSON yet gets 400, not 422: a body that is not an object counts as
        // malformed, while an object with a bad field is 422.
        QTest::newRow("body an array") << QByteArray("[]") << 400;
    }
    void registrationRefusals() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        // Uses request() with the bytes as they stand, since the table includes bodies that could
        // not be sent as a json value.
        const Reply r = svc.request("POST", "/api/register", {}, body.toStdString());
        QCOMPARE(r.status, status);
        QVERIFY2(isRefusal(r), r.raw.c_str());
    }

    void signInRefusals() {
        // A known address with the wrong password is 401, while empty fields are 422: the first is
        // a failed sign-in, the second an incomplete form.
        const Reply wrong = svc.post("/api/login", json{{"email", "ngozi@example.com"}, {"password", "not it at all"}});
        QCOMPARE(wrong.status, 401);
        QVERIFY(isRefusal(wrong));
        QVERIFY(!wrong.body.contains("token"));
        const Reply empty = svc.post("/api/login", json{{"email", ""}, {"password", ""}});
        QCOMPARE(empty.status, 422);
        QVERIFY(isRefusal(empty));
        // No token is passed, so the profile must answer 401 rather than an empty profile.
        const Reply me = svc.get("/api/me");
        QCOMPARE(me.status, 401);
        QVERIFY(isRefusal(me));
    }

    void subjects_data() {
        QTest::addColumn<QString>("examBody");
        QTest::addColumn<QStringList>("subjects");
        QTest::newRow("UTME") << "UTME" << QStringList{"English", "Mathematics", "Physics"};
        QTest::newRow("lower case") << "utme" << QStringList{"English", "Mathematics", "Physics"};
        QTest::newRow("WAEC") << "WAEC" << QStringList{"Mathematics"};
        // The two university rows differ in letter case alone and must find the same subjects, so
        // the lookup cannot depend on case.
        QTest::newRow("university, key case") << "POST_UTME_Lagoon_Tech" << QStringList{"Physics"};
        QTest::newRow("university, upper case") << "POST_UTME_LAGOON_TECH" << QStringList{"Physics"};
        QTest::newRow("all universities") << "POST-UTME" << QStringList{"English", "Mathematics", "Physics"};
        // An unknown exam body is not an error: the reply is 200 with an empty list.
        QTest::newRow("unknown") << "NABTEB" << QStringList{};
    }
    void subjects() {
        QFETCH(QString, examBody);
        QFETCH(QStringList, subjects);
        const Reply r = svc.get("/api/subjects/" + percentEncode(examBody.toStdString()));
        QCOMPARE(r.status, 200);
        QVERIFY(r.body.is_array());
        QStringList got;
        for (const json &s : r.body) {
            QVERIFY(s.is_string());
            got << QString::fromStdString(s.get<std::string>());
        }
        // Comparing the lists checks order as well as content, so the service has to return the
        // subjects in the order given in the table.
        QCOMPARE(got, subjects);
    }

    void paperRows() {
        const Reply r = svc.get("/api/papers/subject/Mathematics/UTME");
        QCOMPARE(r.status, 200);
        QVERIFY(r.body.is_array());
        QCOMPARE(r.body.size(), size_t(1));
        const json &row = r.body[0];
        QCOMPARE(row["id"], json(101));
        QCOMPARE(row["exam_body"], json("UTME"));
        QCOMPARE(row["subject"], json("Mathematics"));
        QVERIFY(row["year"].is_number_integer());
        QVERIFY(row["paper_type"].is_string());
        // A row carries the paper fields only; the questions come with the paper.
        QVERIFY(!row.contains("sections") && !row.contains("content"));

        const Reply spaced = svc.get("/api/papers/subject/Physics/" + percentEncode("POST_UTME_Lagoon_Tech"));
        QCOMPARE(spaced.body.size(), size_t(1));
        QCOMPARE(spaced.body[0]["id"], json(311));
        // A subject without papers gives an empty array, not null and not a refusal, so the app
        // can loop over the reply as it is.
        QCOMPARE(svc.get("/api/papers/subject/Chemistry/UTME").body, json::array());
    }

    // Every paper document reads, in its shape, to questions the app can sit and score.
    void paperDocuments_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("shape");
        // A lower bound, not an exact count, so questions may be added to a paper without changing
        // this table.
        QTest::addColumn<int>("minQuestions");
        QTest::newRow("meta and content") << 101 << "meta+content" << 10;
        QTest::newRow("meta beside sections") << 102 << "meta+sections" << 10;
        QTest::newRow("all at the top") << 103 << "flat" << 10;
        QTest::newRow("theory, exam in place of exam_body") << 201 << "meta+content" << 3;
        QTest::newRow("post-utme") << 311 << "flat" << 5;
    }
    void paperDocuments() {
        QFETCH(int, id);
        QFETCH(QString, shape);
        QFETCH(int, minQuestions);
        const Reply r = svc.get("/api/paper/" + std::to_string(id), token);
        QCOMPARE(r.status, 200);
        QVERIFY(r.body.is_object());
        const json &doc = r.body;
        // Together the two checks tell the shapes apart: "meta+content" has both members,
        // "meta+sections" has "meta" alone, and "flat" has neither.
        QCOMPARE(doc.contains("meta"), shape != "flat");
        QCOMPARE(doc.contains("content"), shape == "meta+content");

        const ReadPaper p = readPaper(doc);
        QCOMPARE(p.meta["id"], json(id));
        // A paper may name its exam body under "exam" instead, as the theory row's name says. A
        // null "exam_body" is treated like a missing one.
        const json body = p.meta.contains("exam_body") && !p.meta["exam_body"].is_null() ? p.meta["exam_body"] : p.meta["exam"];
        QVERIFY(body.is_string());
        QVERIFY(p.meta["subject"].is_string());
        QVERIFY(p.meta["year"].is_number_integer());
        QVERIFY(int(p.questions.size()) >= minQuestions);

        // A paper without "paper_type" is taken as objective. After lower-casing, any kind other
        // than "objective" and "mcq" counts as theory, so a new kind would skip the option checks
        // below.
        std::string kind = p.meta.value("paper_type", "Objective");
        std::transform(kind.begin(), kind.end(), kind.begin(), ::tolower);
        const bool theory = kind != "objective" && kind != "mcq";
        std::set<long long> numbers;
        for (const json &q : p.questions) {
            QVERIFY(q["number"].is_number_integer());
            // insert() reports false for a number already in the set, so this fails on a repeat.
            // Numbers must be unique across sections because answers are submitted keyed by
            // question number.
            QVERIFY(numbers.insert(q["number"].get<long long>()).second);
            QVERIFY(q["question"].is_string());
            QVERIFY(q["topics"].is_array() && !q["topics"].empty());
            QVERIFY2(!q.contains("explanation"), "explanations are served by the explain endpoint");
            // Theory questions have no option letter to match, so the checks on options and answer
            // are left out for them.
            if (theory) continue;
            const auto keys = optionKeys(q["options"]);
            QVERIFY(q["answer"].is_string());
            // The answer must be a letter the card really offers; otherwise no choice by the
            // student could ever score. The comparison is exact, so "a" does not match an option
            // "A".
            QVERIFY2(std::find(keys.begin(), keys.end(), q["answer"].get<std::string>()) != keys.end(),
                     q.dump().c_str());
        }
        for (const json &img : p.sourceImages) {
            // Fetched without a token: images have to load without a signed-in session.
            const Reply bytes = svc.get("/image-proxy?url=" + percentEncode(img.get<std::string>()));
            QCOMPARE(bytes.status, 200);
        }
    }

    void missingPaper() {
        // The unknown id is tried on each kind of read; starting an attempt is checked separately
        // below because it is a POST.
        for (const std::string path : {"/api/paper/999", "/api/paper/999/paper_assets", "/api/papers/999/exam-body"}) {
            const Reply r = svc.get(path, token);
            QCOMPARE(r.status, 404);
            QVERIFY(isRefusal(r));
        }
        const Reply start = svc.request("POST", "/api/papers/999/start", token);
        QCOMPARE(start.status, 404);
        QVERIFY(isRefusal(start));
    }

    void assetsAndImageProxy() {
        const Reply r = svc.get("/api/paper/102/paper_assets", token);
        QCOMPARE(r.status, 200);
        QVERIFY(r.body["assets"].is_array());
        bool questionImage = false, optionImage = false;
        for (const json &a : r.body["assets"]) {
            QVERIFY(a["question_number"].is_number_integer());
            QVERIFY(a["asset_url"].is_string());
            // Each flag stays true once one asset has set it, so the check after the loop asks for
            // at least one question image and at least one option image among the paper's assets.
            questionImage = questionImage || a["scope"] == "question";
            optionImage = optionImage || (a["scope"] == "option" && a["option_key"].is_string());
            // The card fetches "/image-proxy?url=" + the URI-component-encoded address.
            const Reply img = svc.request("GET", "/image-proxy?url=" + percentEncode(a["asset_url"]), {}, {},
                                          {{"User-Agent", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36"},
                                           {"Accept", "*/*"}});
            QCOMPARE(img.status, 200);
            QCOMPARE(img.contentType, std::string("image/png"));
            // rfind with position 0 is a prefix test. The bytes must begin with the PNG signature,
            // so an error page sent under an image content type would fail.
            QVERIFY(img.raw.rfind("\x89PNG", 0) == 0);
        }
        QVERIFY(questionImage && optionImage);
        // A paper without images still answers with an "assets" array, empty rather than absent.
        QCOMPARE(svc.get("/api/paper/103/paper_assets", token).body["assets"], json::array());
    }

    void examBody_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("examBody");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<int>("year");
        QTest::newRow("UTME Physics") << 102 << "UTME" << "Physics" << 2020;
        QTest::newRow("WAEC theory") << 201 << "WAEC" << "Mathematics" << 2019;
    }
    void examBody() {
        QFETCH(int, id);
        QFETCH(QString, examBody);
        QFETCH(QString, subject);
        QFETCH(int, year);
        const Reply r = svc.get("/api/papers/" + std::to_string(id) + "/exam-body", token);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body["status"], json(true));
        QCOMPARE(r.body["exam_body"], json(examBody.toStdString()));
        QCOMPARE(r.body["subject"], json(subject.toStdString()));
        QCOMPARE(r.body["year"], json(year));
    }

    // Start, submit, review, then every figure built from submitted attempts.
    void attemptLifecycleAndAnalytics() {
        const std::string me = svc.signUp("scorer@example.com");
        const std::string rival = svc.signUp("rival@example.com");
        QVERIFY(!me.empty() && !rival.empty());

        const Reply started = svc.request("POST", "/api/papers/101/start", me);
        // Integer division accepts any status from 200 to 299.
        QCOMPARE(started.status / 100, 2);
        QVERIFY(started.body["attempt_id"].is_number_integer());
        const long long attempt = started.body["attempt_id"];

        // Three right (one of them answered in lower case, which never counts),
        // one wrong, the rest unanswered; sent in an order unlike the paper's.
        const ReadPaper paper = readPaper(svc.get("/api/paper/101", me).body);
        json answers = json::object();
        // Keyed by text because the submitted answers are a JSON object, whose keys are strings:
        // question 3 is sent as "3".
        std::map<std::string, std::string> answerOf;
        for (const json &q : paper.questions) answerOf[std::to_string(q["number"].get<int>())] = q["answer"];
        answers["3"] = answerOf["3"];
        answers["1"] = answerOf["1"];
        answers["2"] = answerOf["2"];
        // The right letter in lower case must not score. With questions 1, 2 and 3 right, 5 in
        // lower case and 4 wrong, the expected score is 3.
        answers["5"] = std::string(1, char(std::tolower(answerOf["5"][0])));
        // Picks "B" when the key is "A" and "A" otherwise, so the letter is wrong whatever the key
        // is.
        answers["4"] = answerOf["4"] == "A" ? "B" : "A";
        const Reply submitted =
            svc.post("/api/attempts/" + std::to_string(attempt) + "/submit", json{{"answers", answers}, {"time_spent_seconds", 1800}}, me);
        QCOMPARE(submitted.status, 200);
        QCOMPARE(submitted.body["score"], json(3));
        QCOMPARE(submitted.body["total"], json(int(paper.questions.size())));
        // Three right out of all questions in the paper, unanswered ones included: with 10
        // questions this is 30, with 12 it is 25.
        const double percent = 300.0 / double(paper.questions.size());
        QCOMPARE(submitted.body["percent"].get<double>(), percent);

        const Reply again = svc.post("/api/attempts/" + std::to_string(attempt) + "/submit", json{{"answers", answers}}, me);
        // An attempt can be submitted once; the second try conflicts with its state and gets 409.
        QCOMPARE(again.status, 409);
        QVERIFY(isRefusal(again));

        const Reply review = svc.get("/api/attempts/" + std::to_string(attempt) + "/review", me);
        QCOMPARE(review.status, 200);
        QVERIFY(review.body.is_object());

        const Reply list = svc.get("/api/student/attempts?limit=200", me);
        QCOMPARE(list.status, 200);
        QCOMPARE(list.body["data"].size(), size_t(1));
        const json &row = list.body["data"][0];
        QCOMPARE(row["attempt_id"], json(attempt));
        QCOMPARE(row["percent"].get<double>(), percent);
        QCOMPARE(row["subject"], json("Mathematics"));
        QCOMPARE(row["exam_body"], json("UTME"));
        // The attempt row carries the year as text, unlike the paper documents, where it is an
        // integer.
        QCOMPARE(row["year"], json("2021"));
        QVERIFY(QDateTime::fromString(QString::fromStdString(row["ts"]), Qt::ISODateWithMs).isValid());
        QVERIFY(row["topic_percent"].is_object());
        // Topics in the order they first occur in the paper, as whole percents.
        const std::string firstTopic = paper.questions.front()["topics"][0];
        QCOMPARE(row["topic_percent"].begin().key(), firstTopic);
        for (auto it = row["topic_percent"].begin(); it != row["topic_percent"].end(); ++it)
            QVERIFY(it.value().is_number_integer() && it.value() >= 0 && it.value() <= 100);

        // The rival scores higher on Physics and so ranks above.
        const long long rivalAttempt = svc.request("POST", "/api/papers/102/start", rival).body["attempt_id"];
        const ReadPaper physics = readPaper(svc.get("/api/paper/102", rival).body);
        json all = json::object();
        for (const json &q : physics.questions) all[std::to_string(q["number"].get<int>())] = q["answer"];
        QCOMPARE(svc.post("/api/attempts/" + std::to_string(rivalAttempt) + "/submit", json{{"answers", all}}, rival).status, 200);

        const Reply summary = svc.get("/api/student/analytics/summary", me);
        QCOMPARE(summary.status, 200);
        // The summary rounds to one decimal while the attempt keeps the full figure: a percent of
        // 27.2727 would be reported as 27.3.
        QCOMPARE(summary.body["avg"].get<double>(), std::round(percent * 10) / 10);
        QCOMPARE(summary.body["points"], json(30));
        QCOMPARE(summary.body["rank"], json(2));
        QCOMPARE(svc.get("/api/student/analytics/summary", rival).body["rank"], json(1));

        const Reply mastery = svc.get("/api/student/analytics/mastery?subject=Mathematics&exam_body=UTME", me);
        QCOMPARE(mastery.status, 200);
        QVERIFY(mastery.body["overall_mastery"].is_number());
        QCOMPARE(mastery.body["overall_mastery"].get<double>(), std::round(percent * 10) / 10);
        QCOMPARE(mastery.body["attempts_count"], json(1));
        QVERIFY(mastery.body["attempts_count"].is_number_integer());
        QVERIFY(mastery.body["topic_mastery"].is_object());
        // Mastery is per topic: the first topic stands at 100 although the attempt as a whole is
        // far below that.
        QCOMPARE(mastery.body["topic_mastery"][firstTopic].get<double>(), 100.0);

        // A subject without attempts gives 0 with a count of 0, so the count is what tells "not
        // tried" from "all wrong". Leaving out the exam body, as in the next request, is a
        // refusal.
        const Reply none = svc.get("/api/student/analytics/mastery?subject=Physics&exam_body=UTME", me);
        QCOMPARE(none.body["overall_mastery"].get<double>(), 0.0);
        QCOMPARE(none.body["attempts_count"], json(0));
        const Reply missing = svc.get("/api/student/analytics/mastery?subject=Physics", me);
        QCOMPARE(missing.status, 422);
        QVERIFY(isRefusal(missing));
    }

    // A mock's cut or a revision's subset: scored over the questions named,
    // with the app's arithmetic, and recorded so; answers to others do not count.
    void scoredOverAskedQuestions() {
        const std::string me = svc.signUp("subset@example.com");
        const long long attempt = svc.request("POST", "/api/papers/101/start", me).body["attempt_id"];
        const ReadPaper paper = readPaper(svc.get("/api/paper/101", me).body);
        std::map<int, std::string> answerOf;
        for (const json &q : paper.questions) answerOf[q["number"].get<int>()] = q["answer"];
        json answers = json::object();
        answers["5"] = answerOf[5];
        answers["2"] = answerOf[2];
        // Questions 5 and 2 are right and 7 is wrong, so the result is 2 of 3. Counting the right
        // answer to question 1 would give 3, and using the whole paper would change the total.
        answers["7"] = answerOf[7] == "A" ? "B" : "A";
        answers["1"] = answerOf[1];  // not asked: ignored
        const Reply submitted = svc.post("/api/attempts/" + std::to_string(attempt) + "/submit",
                                         json{{"answers", answers}, {"question_numbers", {5, 2, 7}}}, me);
        QCOMPARE(submitted.status, 200);
        QCOMPARE(submitted.body["score"], json(2));
        QCOMPARE(submitted.body["total"], json(3));
        // Exactly the device's figure, digit for digit.
        const double devicePercent = 2.0 / 3.0 * 100.0;
        // Compared with == on purpose: QCOMPARE on doubles allows a small relative difference and
        // would hide a change in the arithmetic.
        QVERIFY(submitted.body["percent"].get<double>() == devicePercent);
        // Held by value because the reply is a temporary; a reference into its body would dangle
        // after this statement.
        const json row = svc.get("/api/student/attempts?limit=200", me).body["data"][0];
        QVERIFY(row["percent"].get<double>() == devicePercent);
        QCOMPARE(row["total"], json(3));
        // Only the topics of the questions asked.
        QVERIFY(!row["topic_percent"].empty());
        for (auto it = row["topic_percent"].begin(); it != row["topic_percent"].end(); ++it) {
            bool asked = false;
            for (const json &q : paper.questions) {
                const int n = q["number"].get<int>();
                // A question counts here under its first topic alone, so a key that matches just a
                // later topic of an asked question fails.
                if ((n == 5 || n == 2 || n == 7) && q["topics"][0] == it.key()) asked = true;
            }
            QVERIFY2(asked, it.key().c_str());
        }
    }

    void freshStudentFigures() {
        const std::string fresh = svc.signUp("fresh@example.com");
        QCOMPARE(svc.get("/api/student/attempts?limit=200", fresh).body["data"], json::array());
        const Reply summary = svc.get("/api/student/analytics/summary", fresh);
        // With no attempts the average is null, not 0, so a new student is not shown as having
        // scored nothing. Points start at 0 and a rank is still given.
        QVERIFY(summary.body["avg"].is_null());
        QCOMPARE(summary.body["points"], json(0));
        QVERIFY(summary.body["rank"].is_number_integer());
    }

    void submitRefusals_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("not JSON") << QByteArray("answers") << 400;
        QTest::newRow("answers missing") << QByteArray(R"({"time_spent_seconds": 5})") << 422;
        QTest::newRow("answers a list") << QByteArray(R"({"answers": ["A"]})") << 422;
        QTest::newRow("letter not text") << QByteArray(R"({"answers": {"1": 1}})") << 422;
        QTest::newRow("negative time") << QByteArray(R"({"answers": {}, "time_spent_seconds": -1})") << 422;
        QTest::newRow("fractional time") << QByteArray(R"({"answers": {}, "time_spent_seconds": 4.5})") << 422;
        QTest::newRow("question numbers not a list") << QByteArray(R"({"answers": {}, "question_numbers": 3})") << 422;
        QTest::newRow("question number a fraction") << QByteArray(R"({"answers": {}, "question_numbers": [1.5]})") << 422;
        QTest::newRow("question number as text") << QByteArray(R"({"answers": {}, "question_numbers": ["1"]})") << 422;
        // One unknown number spoils the whole list, though 1 is valid: the submission is refused
        // rather than scored over the rest.
        QTest::newRow("question not in the paper") << QByteArray(R"({"answers": {}, "question_numbers": [1, 99]})") << 422;
        QTest::newRow("question named twice") << QByteArray(R"({"answers": {}, "question_numbers": [2, 1, 2]})") << 422;
    }
    void submitRefusals() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        // Each row starts an attempt of its own, because the last step of the test submits it for
        // good.
        const long long id = svc.request("POST", "/api/papers/103/start", token).body["attempt_id"];
        const std::string path = "/api/attempts/" + std::to_string(id);
        const Reply r = svc.request("POST", path + "/submit", token, body.toStdString());
        QCOMPARE(r.status, status);
        QVERIFY(isRefusal(r));
        // A refused submission leaves the attempt open.
        QCOMPARE(svc.get(path + "/review", token).status, 409);
        QCOMPARE(svc.post(path + "/submit", json{{"answers", json::object()}}, token).status, 200);
    }

    void explanation() {
        const Reply r = svc.get("/api/papers/101/questions/4/explain", token);
        QCOMPARE(r.status, 200);
        QVERIFY(r.body["explanation"].is_string());
        const std::string text = r.body["explanation"];
        // The text must contain a backslash and an opening bracket, the LaTeX mark for inline
        // mathematics.
        QVERIFY(text.find("\\(") != std::string::npos);
        const Reply none = svc.get("/api/papers/101/questions/99/explain", token);
        QCOMPARE(none.status, 404);
        QVERIFY(isRefusal(none));
    }

    void learningTrack_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("hasResources");
        QTest::newRow("known topic") << "topic=Quadratic%20Equations" << 200 << true;
        QTest::newRow("topic in other case") << "topic=current%20electricity" << 200 << true;
        // A topic without a track still answers 200, with a summary and an empty resource list;
        // leaving the topic out altogether is the refusal.
        QTest::newRow("topic without a track") << "topic=Astronomy" << 200 << false;
        QTest::newRow("no topic") << "" << 422 << false;
    }
    void learningTrack() {
        QFETCH(QString, query);
        QFETCH(int, status);
        QFETCH(bool, hasResources);
        const Reply r = svc.get("/api/learning-track?" + query.toStdString());
        QCOMPARE(r.status, status);
        if (status != 200) {
            QVERIFY(isRefusal(r));
            return;
        }
        QVERIFY(r.body["summary"].is_string());
        QVERIFY(r.body["resources"].is_array());
        QCOMPARE(!r.body["resources"].empty(), hasResources);
        for (const json &res : r.body["resources"]) {
            QVERIFY(res["type"] == "video" || res["type"] == "article");
            QVERIFY(res["title"].is_string() && res["platform"].is_string());
            QVERIFY(res["url"].get<std::string>().rfind("https://", 0) == 0);
        }
    }

    void theoryModelAnswersAndAttempts() {
        const Reply model = svc.get("/api/theory/model-answers?paper_id=201", token);
        QCOMPARE(model.status, 200);
        QVERIFY(model.body["answers"].is_array() && !model.body["answers"].empty());
        bool steps = false, mistakes = false, objectForm = false;
        for (const json &a : model.body["answers"]) {
            QVERIFY(a.contains("question_key"));
            // A model answer is either a plain text or an object with the text under "answer". The
            // text test must come first, since indexing a json string by key throws.
            QVERIFY(a["model_answer"].is_string() || a["model_answer"]["answer"].is_string());
            objectForm = objectForm || a["model_answer"].is_object();
            steps = steps || (a.contains("step_by_step_solution") && !a["step_by_step_solution"].empty());
            mistakes = mistakes || (a.contains("common_mistakes") && !a["common_mistakes"].empty());
        }
        // The optional parts need not appear in each answer, but the paper as a whole must show
        // steps, common mistakes and the object form at least once.
        QVERIFY(steps && mistakes && objectForm);
        // A part with children is keyed number.part.child.
        QVERIFY(model.raw.find("\"2.b.ii\"") != std::string::npos);

        const Reply attempts = svc.get("/api/theory/attempts?paper_id=201", token);
        QCOMPARE(attempts.status, 200);
        // The shared student must have no grades on this paper yet, so a test that grades with the
        // shared token has to be declared after this one.
        QCOMPARE(attempts.body["attempts"], json::array());

        // A missing, non-numeric or negative id is 422, while a well-formed id of no paper is 404.
        for (const std::string q : {"", "paper_id=abc", "paper_id=-1"}) {
            const Reply bad = svc.get("/api/theory/attempts?" + q, token);
            QCOMPARE(bad.status, 422);
            QVERIFY(isRefusal(bad));
        }
        QCOMPARE(svc.get("/api/theory/model-answers?paper_id=999", token).status, 404);
    }

    // A graded part becomes the student's row of the theory attempts; grading the
    // same part again replaces it, and the rows sum as the result screen sums them.
    void theoryGradingKeepsTheLatestGradePerPart() {
        const std::string me = svc.signUp("grader@example.com");
        const Reply started = svc.post("/api/papers/201/start", json::object(), me);
        QCOMPARE(started.status, 201);
        const long long attempt = started.body["attempt_id"];

        const Reply first = svc.post("/api/theory/grade",
                                     json{{"paper_id", 201}, {"attempt_id", attempt}, {"question_key", "1.a"},
                                          {"answer", "x = 3"}}, me);
        QCOMPARE(first.status, 200);
        QCOMPARE(first.body["attempt_id"], json(attempt));
        QCOMPARE(first.body["question_key"], json("1.a"));
        QCOMPARE(first.body["max_score"].get<double>(), 4.0);
        // "x = 3" gives one root of two, so it earns less than the full 4 and the feedback must
        // say what is missing.
        QVERIFY(first.body["score"].get<double>() < 4.0);
        QVERIFY(first.body["feedback"].get<std::string>().find("Missing: ") != std::string::npos);
        double awarded = 0, available = 0;
        for (const json &p : first.body["points"]) {
            QVERIFY(p["point"].is_string());
            awarded += p["awarded"].get<double>();
            available += p["max"].get<double>();
        }
        // The points must add up to the totals beside them: the awards to the score and the maxima
        // to 4.
        QCOMPARE(awarded, first.body["score"].get<double>());
        QCOMPARE(available, 4.0);
        // The marking scheme is the service's own: it is not in the model answers.
        QVERIFY(svc.get("/api/theory/model-answers?paper_id=201", me).raw.find("marking_scheme") == std::string::npos);

        const Reply better = svc.post("/api/theory/grade",
                                      json{{"paper_id", 201}, {"question_key", "1.a"},
                                           {"answer", "(x - 3)(x + 1) = 0 so x = 3 or x = -1"}}, me);
        QCOMPARE(better.status, 200);
        QCOMPARE(better.body["score"].get<double>(), 4.0);
        // The attempt id is optional; when it is not sent, the reply leaves it out rather than
        // returning null.
        QVERIFY(!better.body.contains("attempt_id"));
        const Reply other = svc.post("/api/theory/grade",
                                     json{{"paper_id", 201}, {"question_key", "2.b.ii"}, {"answer", "N16,800"}}, me);
        QCOMPARE(other.status, 200);
        QCOMPARE(other.body["score"].get<double>(), 2.0);

        const Reply rows = svc.get("/api/theory/attempts?paper_id=201", me);
        QCOMPARE(rows.status, 200);
        // Three gradings leave two rows, because the second grade of 1.a took the place of the
        // first.
        QCOMPARE(rows.body["attempts"].size(), size_t(2));
        double total = 0;
        for (const json &row : rows.body["attempts"]) total += row["score"].get<double>();
        // 4 for the better answer to 1.a plus 2 for 2.b.ii. A leftover first grade with any marks
        // would push the sum above 6.
        QCOMPARE(total, 6.0);
        // The regraded part is still the first row and now holds the newer answer.
        QCOMPARE(rows.body["attempts"][0]["answer"], json("(x - 3)(x + 1) = 0 so x = 3 or x = -1"));
        // Grades are the student's own.
        QCOMPARE(svc.get("/api/theory/attempts?paper_id=201", token).body["attempts"], json::array());
    }

    void theoryGradingRefusals_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("status");
        QTest::newRow("no token") << QByteArray(R"({"paper_id":201,"question_key":"1.a","answer":"x"})") << false << 401;
        QTest::newRow("not an object") << QByteArray(R"(["1.a"])") << true << 400;
        QTest::newRow("paper id as text") << QByteArray(R"({"paper_id":"201","question_key":"1.a","answer":"x"})") << true << 422;
        QTest::newRow("unknown paper") << QByteArray(R"({"paper_id":999,"question_key":"1.a","answer":"x"})") << true << 404;
        QTest::newRow("objective paper") << QByteArray(R"({"paper_id":101,"question_key":"1","answer":"x"})") << true << 422;
        QTest::newRow("part of no question") << QByteArray(R"({"paper_id":201,"question_key":"1.c","answer":"x"})") << true << 422;
        // Question 1 exists but is split into parts, so its bare number cannot be graded, just as
        // the unknown part 1.c cannot.
        QTest::newRow("a question with parts is marked by part") << QByteArray(R"({"paper_id":201,"question_key":"1","answer":"x"})") << true << 422;
        QTest::newRow("answer not a text") << QByteArray(R"({"paper_id":201,"question_key":"1.a","answer":3})") << true << 422;
        QTest::newRow("answer missing") << QByteArray(R"({"paper_id":201,"question_key":"1.a"})") << true << 422;
        QTest::newRow("attempt id as text") << QByteArray(R"({"paper_id":201,"attempt_id":"7","question_key":"1.a","answer":"x"})") << true << 422;
        QTest::newRow("attempt that does not exist") << QByteArray(R"({"paper_id":201,"attempt_id":987654,"question_key":"1.a","answer":"x"})") << true << 404;
        // One character over the limit; the test after this table covers exactly 20,000.
        const std::string longAnswer(20001, 'a');
        QTest::newRow("answer over 20,000 characters")
            << QByteArray::fromStdString(json{{"paper_id", 201}, {"question_key", "1.a"}, {"answer", longAnswer}}.dump()) << true << 422;
    }
    void theoryGradingRefusals() {
        QFETCH(QByteArray, body);
        QFETCH(bool, signedIn);
        QFETCH(int, status);
        const Reply r = svc.request("POST", "/api/theory/grade", signedIn ? token : std::string(), body.toStdString());
        QCOMPARE(r.status, status);
        QVERIFY(isRefusal(r));
    }

    // 20,000 characters are marked, counted as characters: "₦" is one.
    void theoryAnswerAtTheLimitIsMarked() {
        std::string answer;
        // Builds 20,000 characters in 60,000 bytes, so a service that counted bytes would refuse
        // it with 422.
        for (int i = 0; i < 20000; ++i) answer += "\u20a6";  // ₦, three bytes each in UTF-8
        // This grades with the shared token on paper 201, which is why it stands after the tests
        // that expect that student to have no theory attempts there.
        const Reply r = svc.post("/api/theory/grade", json{{"paper_id", 201}, {"question_key", "3"}, {"answer", answer}}, token);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body["score"].get<double>(), 0.0);
    }

    void postUtmePatterns() {
        const Reply r = svc.get("/api/post-utme/patterns");
        QCOMPARE(r.status, 200);
        QVERIFY(r.body.is_object());
        // Each flag records that one variant of an entry was seen somewhere in the reply, so the
        // final check proves the variants all occur without tying them to a particular university.
        bool spacedKey = false, jamb = false, fixed = false, perSubject = false, noDuration = false;
        for (auto it = r.body.begin(); it != r.body.end(); ++it) {
            const json &p = it.value();
            QVERIFY(p["full_name"].is_string());
            spacedKey = spacedKey || it.key().find(' ') != std::string::npos;
            jamb = jamb || p["logic"] == "jamb_matched";
            fixed = fixed || p["logic"] == "fixed_subjects";
            // At least one entry must lack the duration, so a reader cannot count on that field
            // being present.
            noDuration = noDuration || !p.contains("duration_minutes");
            if (p.contains("count"))
                for (const json &s : p["subjects"])
                    perSubject = perSubject || (p["count"].contains(s.get<std::string>()) && p["count"][s.get<std::string>()].is_number_integer());
        }
        QVERIFY(spacedKey && jamb && fixed && perSubject && noDuration);
    }

    void legalPages() {
        for (const std::string path : {"/tandc", "/privacy_policy"}) {
            const Reply r = svc.get(path);
            QCOMPARE(r.status, 200);
            // A prefix test, so a charset after the media type, as in "text/html; charset=utf-8",
            // is accepted.
            QVERIFY(r.contentType.rfind("text/html", 0) == 0);
            QVERIFY(r.raw.find("<h1>") != std::string::npos);
        }
        // An address the service does not know must be refused in the same JSON shape as other
        // errors, not with a bare or HTML page.
        const Reply unknown = svc.get("/api/nothing-here");
        QCOMPARE(unknown.status, 404);
        QVERIFY(isRefusal(unknown));
    }
};

// Supplies main() with a QCoreApplication, so the tests run without a display. The .moc include
// after it is needed because the Q_OBJECT class is defined in this source file rather than in a
// header.
QTEST_GUILESS_MAIN(ServiceContract)
#include "tst_service_contract.moc"
