#pragma once

#include "core/json/json_text.h"
#include "core/json/ordered_map.h"
#include "core/models/answers.h"
#include "core/models/exam_info.h"
#include "core/models/mastery_report.h"
#include "core/models/paper.h"

#include <QByteArray>
#include <QList>
#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <optional>
#include <utility>
#include <vector>

class QNetworkAccessManager;

namespace zorvane {

using HeaderMap = std::vector<std::pair<QString, QString>>;
using QueryItems = std::vector<std::pair<QString, QString>>;

struct HttpResponse
{
    int statusCode = 0;
    QByteArray body;
    // The raw "content-type" header, empty when the service sent none.
    QByteArray contentType;

    // The one success rule of the whole client.
    bool succeeded() const { return statusCode >= 200 && statusCode <= 299; }
};

enum class HttpMethod { Get, Post };

// One theory answer part as the service marked it.
struct TheoryGrade
{
    double score = 0;
    double maxScore = 0;
    QString feedback;
};

// The app's one client of the service. Every endpoint is a static operation;
// what they share (where the service is, the network manager) is process-wide.
class ApiService
{
public:
    // Scheme and host (and port) of the service, no trailing slash. Setting it
    // settles a pending origin.
    static void setOrigin(const QString &origin);
    static QString origin();
    // The origin is not known yet (the bundled service is still starting, after
    // the window's first frame): requests are built against a placeholder and
    // wait, within their deadline, until setOrigin() or failOrigin() settles it.
    static void setOriginPending();
    static bool originPending();
    // No origin will come; waiting and later requests fail with this text.
    static void failOrigin(const QString &reason);
    static QNetworkAccessManager *network();

    // Builds origin + "/api" + each segment as its own percent-encoded path
    // segment, and the query with each value percent-encoded, so a "/", "&",
    // "#" or space in data cannot change the request.
    static QUrl apiUrl(const QStringList &segments, const QueryItems &query = {});
    // The same below the origin itself ("/image-proxy", "/tandc").
    static QUrl originUrl(const QStringList &segments, const QueryItems &query = {});

    static HeaderMap headers(const std::optional<QString> &token = std::nullopt);
    // The authorized headers; fails with "No auth token found. Please login."
    // before anything is sent when no token is stored.
    static QCoro::Task<HeaderMap> authHeaders();

    // One exchange. A transport failure throws TransportError; any HTTP status
    // comes back as a response. timeoutMs bounds the whole transfer when given.
    // POST /api/papers/{id}/start: the new attempt's id.
    static QCoro::Task<qint64> startAttempt(qint64 paperId, std::optional<int> timeoutMs = std::nullopt);
    // POST /api/attempts/{id}/submit with the answers in the map's order. With
    // questionNumbers, the service scores over those questions only (the ones a
    // revision or a cut mock presented), under the paper's own numbers.
    static QCoro::Task<void> submitAttempt(AnswerMap answers, qint64 attemptId, qint64 timeSpentSeconds,
                                           std::optional<QList<qint64>> questionNumbers = std::nullopt,
                                           std::optional<int> timeoutMs = std::nullopt);
    static QByteArray submitBody(const AnswerMap &answers, qint64 timeSpentSeconds,
                                 const std::optional<QList<qint64>> &questionNumbers = std::nullopt);
    // The longest any request may take from start to end unless its caller says otherwise.
    static constexpr int kDefaultDeadlineMs = 60000;
    static void setDefaultDeadline(int milliseconds);
    static int defaultDeadline();
    // The largest answer read: papers, their assets and images may be large,
    // nothing else the service sends comes near 2 MB.
    static constexpr qint64 kAnswerCapBytes = 2 * 1024 * 1024;
    static constexpr qint64 kLargeAnswerCapBytes = 16 * 1024 * 1024;

    // Redirects are followed only within the same scheme, host and port, and a
    // request carrying the sign-in token goes only to the configured origin.
    // An answer growing past MAXBYTES is aborted while it downloads.
    static QCoro::Task<HttpResponse> send(HttpMethod method, QUrl url, HeaderMap headers,
                                          std::optional<QByteArray> body = std::nullopt,
                                          std::optional<int> timeoutMs = std::nullopt,
                                          qint64 maxBytes = kAnswerCapBytes);

    // The common failure rule: 200..299 pass, anything else throws ApiException
    // carrying the service's "message" when the body is an object with one.
    static void throwIfBad(const HttpResponse &response);
    static std::optional<QString> tryLaravelMessage(const QString &bodyText);

    // The body as text by its declared charset (strict), and as JSON.
    static QString decodeText(const HttpResponse &response);
    static Json decodeJson(const HttpResponse &response);
    static Json decodeObject(const HttpResponse &response);
    // A request body as compact JSON text.
    static QByteArray jsonBody(const Json &body);
    // The "message" of a refusal, the fallback when the object has none, or
    // nothing when the body is not a JSON object at all.
    static std::optional<QString> refusalMessage(const HttpResponse &response, const QString &fallback);

    // GET /api/me.
    static QCoro::Task<Json> me();

    // POST /api/login; stores the token. AppSession::signIn also loads the profile and history.
    static QCoro::Task<void> login(QString email, QString password);
    // POST /api/register; on success the account exists and nothing is stored.
    // ("register" is a reserved word in C++.)
    static QCoro::Task<void> registerAccount(QString email, QString name, QString password, QString phone);
    // GET /api/student/attempts?limit=200: the rows of "data" as received.
    static QCoro::Task<std::vector<Json>> studentAttempts();
    // GET /api/student/analytics/summary: the object as sent.
    static QCoro::Task<Json> analyticsSummary();
    // The catalogue. The first four keep their last good answer on the device
    // and answer from it when the service cannot be had.
    static QCoro::Task<QStringList> fetchSubjects(QString examBody);
    static QCoro::Task<std::vector<PaperPtr>> fetchSubPapers(QString subject, QString examBody);
    static QCoro::Task<PaperPtr> fetchPaper(qint64 paperId);
    static QCoro::Task<std::vector<Json>> fetchPaperAssets(qint64 paperId);
    // Never fails: nothing when the line cannot be had.
    static QCoro::Task<std::optional<ExamBodyResponse>> getExamBody(qint64 paperId);

    // GET /api/post-utme/patterns: university key -> pattern, in the service's order.
    static QCoro::Task<Json> fetchPostUtmePatterns();

    // Results and learning.
    // GET /api/attempts/{id}/review: the body as an object.
    static QCoro::Task<Json> reviewAttempt(qint64 attemptId);
    // GET /api/papers/{paper}/questions/{number}/explain: the trimmed explanation;
    // fails with "No explanation returned." when it is blank.
    static QCoro::Task<QString> fetchAiExplanation(qint64 paperId, qint64 questionNumber);
    // GET /api/theory/attempts?paper_id=: the graded parts ("attempts").
    static QCoro::Task<std::vector<Json>> getTheoryAttempts(qint64 paperId);
    // GET /api/theory/model-answers?paper_id=: the whole answer object.
    static QCoro::Task<Json> getTheoryModelAnswers(qint64 paperId);
    // POST /api/theory/grade: one answer part marked against the paper's marking
    // scheme; the service keeps the grade as the part's row of getTheoryAttempts.
    static QCoro::Task<TheoryGrade> gradeTheoryAnswer(qint64 paperId, std::optional<qint64> attemptId,
                                                      QString questionKey, QString answer);
    static QByteArray gradeBody(qint64 paperId, std::optional<qint64> attemptId, const QString &questionKey,
                                const QString &answer);
};

class AnalyticService
{
public:
    static QCoro::Task<std::optional<QString>> getToken();
    // GET /api/student/analytics/mastery for one subject of an exam body. Nothing
    // when the service gives no usable report; fails only when the token cannot
    // be read. timeoutMs bounds the exchange when given.
    static QCoro::Task<std::optional<MasteryReport>> fetchSubjectMastery(QString subject, QString examBody,
                                                                         std::optional<int> timeoutMs = std::nullopt);
};

} // namespace zorvane
