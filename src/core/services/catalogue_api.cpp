// The catalogue endpoints of ApiService: subjects, paper lists, papers and
// their assets, the exam body of a paper and the Post-UTME patterns.
#include "api_service.h"
#include "core/errors/log.h"

#include "cached_fetch.h"
#include "catalogue_answers.h"
#include "core/errors/errors.h"
#include "paper_asset_store.h"
#include "paper_cache_store.h"

#include <QtDebug>
#include <algorithm>

namespace zorvane {

// A std::exception in the first callable, whether from sending, from the status check or from an
// answer of the wrong shape, makes networkFirst turn to the second one. The caller sees the
// failure only when that finds nothing.
QCoro::Task<QStringList> ApiService::fetchSubjects(QString examBody)
{
    const QUrl url = apiUrl({QStringLiteral("subjects"), examBody});
    // Made apart from the co_await: GCC 12 destroys the temporaries of a
    // co_await operand twice, and these callables own copies of the request.
    QCoro::Task<QStringList> fetching = networkFirst<QStringList>(
        [url, examBody]() -> QCoro::Task<QStringList> {
            const HttpResponse response = co_await send(HttpMethod::Get, url, headers());
            throwIfBad(response);
            QStringList subjects = subjectsOfAnswer(decodeJson(response));
            // Sorted before saving, so the list has the same order when it is later served from
            // the cache.
            std::sort(subjects.begin(), subjects.end());
            PaperCacheStore::saveSubjects(examBody, subjects);
            co_return subjects;
        },
        [examBody]() -> std::optional<QStringList> {
            // Served as stored; an empty stored list is no answer at all.
            QStringList cached = PaperCacheStore::readSubjects(examBody);
            if (cached.isEmpty())
                return std::nullopt;
            return cached;
        });
    co_return co_await std::move(fetching);
}

QCoro::Task<std::vector<PaperPtr>> ApiService::fetchSubPapers(QString subject, QString examBody)
{
    const QUrl url = apiUrl({QStringLiteral("papers"), QStringLiteral("subject"), subject, examBody});
    QCoro::Task<std::vector<PaperPtr>> fetching = networkFirst<std::vector<PaperPtr>>(
        [url, subject, examBody]() -> QCoro::Task<std::vector<PaperPtr>> {
            const HttpResponse response = co_await send(HttpMethod::Get, url, headers());
            throwIfBad(response);
            // An answer of the wrong shape throws here, before the save, and so leads to the
            // cached list.
            const Json rows = arrayOfObjects(decodeJson(response), "the paper list");
            // Parsed before saving, so a list the app cannot read never replaces a good one.
            std::vector<PaperPtr> papers = papersOf(rows.get<std::vector<Json>>());
            // The rows are saved as received, not as parsed papers; the cached path below runs
            // them through papersOf again.
            PaperCacheStore::saveSubPapers(subject, examBody, rows);
            co_return papers;
        },
        [subject, examBody]() -> std::optional<std::vector<PaperPtr>> {
            const std::vector<Json> cached = PaperCacheStore::readSubPapers(subject, examBody);
            // An empty stored list counts as none, so the caller gets the service's failure rather
            // than an empty result that looks like an answer.
            if (cached.empty())
                return std::nullopt;
            return papersOf(cached);
        });
    co_return co_await std::move(fetching);
}

QCoro::Task<PaperPtr> ApiService::fetchPaper(qint64 paperId)
{
    // No token: fail before any traffic and without the cache.
    const HeaderMap auth = co_await authHeaders();
    const QUrl url = apiUrl({QStringLiteral("paper"), QString::number(paperId)});
    QCoro::Task<PaperPtr> fetching = networkFirst<PaperPtr>(
        [url, auth, paperId]() -> QCoro::Task<PaperPtr> {
            // A paper can be a large document, so this call passes its own size cap, which the
            // subject and list calls leave at the default.
            const HttpResponse response = co_await send(HttpMethod::Get, url, auth, std::nullopt, std::nullopt, kLargeAnswerCapBytes);
            throwIfBad(response);
            const Json document = decodeObject(response);
            // Parsed before saving, so a document the app cannot read never replaces a good one.
            PaperPtr paper = std::make_shared<const Paper>(Paper::fromJson(document));
            PaperCacheStore::savePaper(paperId, document);
            co_return paper;
        },
        [paperId]() -> std::optional<PaperPtr> {
            // This runs after networkFirst has left its try block. If Paper::fromJson throws on
            // the stored document, that exception reaches the caller in place of the network
            // failure.
            if (const std::optional<Json> cached = PaperCacheStore::readPaper(paperId))
                return std::make_shared<const Paper>(Paper::fromJson(*cached));
            return std::nullopt;
        });
    co_return co_await std::move(fetching);
}

QCoro::Task<std::vector<Json>> ApiService::fetchPaperAssets(qint64 paperId)
{
    const QUrl url = apiUrl({QStringLiteral("paper"), QString::number(paperId), QStringLiteral("paper_assets")});
    QCoro::Task<std::vector<Json>> fetching = networkFirst<std::vector<Json>>(
        [url, paperId]() -> QCoro::Task<std::vector<Json>> {
            // Built inside the callable, unlike in fetchPaper, so a missing token counts as a
            // failed fetch and the cached assets can still be served.
            const HeaderMap auth = co_await authHeaders();
            const HttpResponse response = co_await send(HttpMethod::Get, url, auth, std::nullopt, std::nullopt, kLargeAnswerCapBytes);
            throwIfBad(response);
            const Json answer = decodeObject(response);
            const Json &list = json::at(answer, "assets");
            std::vector<Json> assets;
            // A missing or null "assets" means the paper has none, and the empty list then
            // replaces what was saved. Any other value that is not a list of objects throws before
            // either store is touched.
            if (!list.is_null())
                assets = arrayOfObjects(list, "\"assets\"").get<std::vector<Json>>();
            PaperCacheStore::saveAssets(paperId, assets);
            // PaperAssetStore is filled on both paths, here and from the cache below, so it is
            // given the same assets as the caller.
            PaperAssetStore::setAssets(paperId, assets);
            co_return assets;
        },
        [paperId]() -> std::optional<std::vector<Json>> {
            std::vector<Json> cached = PaperCacheStore::readAssets(paperId);
            if (cached.empty())
                return std::nullopt;
            PaperAssetStore::setAssets(paperId, cached);
            return cached;
        });
    co_return co_await std::move(fetching);
}

// Reports failure as nullopt instead of throwing, with one line in the log, and keeps no cached
// copy. The caller cannot tell a refused request from an unreadable answer or a failed connection.
QCoro::Task<std::optional<ExamBodyResponse>> ApiService::getExamBody(qint64 paperId)
{
    const QUrl url = apiUrl({QStringLiteral("papers"), QString::number(paperId), QStringLiteral("exam-body")});
    try {
        const std::optional<QString> token = co_await AnalyticService::getToken();
        // Sent with or without a token; the service decides.
        const HeaderMap h{{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
                          {QStringLiteral("Accept"), QStringLiteral("application/json")},
                          {QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token.value_or(QStringLiteral("null"))}};
        const HttpResponse response = co_await send(HttpMethod::Get, url, h);
        // Exactly 200 is required: another success status, such as 204, is also logged as an error
        // and gives nullopt.
        if (response.statusCode != 200) {
            qCWarning(log::net).noquote() << QStringLiteral("Server Error: %1").arg(response.statusCode);
            co_return std::nullopt;
        }
        co_return ExamBodyResponse::fromJson(decodeObject(response));
    } catch (const std::exception &) {
        qCWarning(log::net).noquote() << QStringLiteral("Fetch Error");
    }
    co_return std::nullopt;
}

// Has no cached copy to fall back on, so a failure goes to the caller after being logged.
QCoro::Task<Json> ApiService::fetchPostUtmePatterns()
{
    const QUrl url = apiUrl({QStringLiteral("post-utme"), QStringLiteral("patterns")});
    try {
        const HttpResponse response = co_await send(HttpMethod::Get, url, headers());
        throwIfBad(response);
        Json patterns = decodeJson(response);
        // Thrown inside the try block, so a wrong shape is logged by the handler below just like a
        // network failure.
        if (!patterns.is_object())
            throw AppError(QStringLiteral("Invalid Post-UTME data format"));
        co_return patterns;
    } catch (const std::exception &) {
        qCWarning(log::net).noquote() << QStringLiteral("Error fetching Post-UTME patterns");
        // A bare throw passes on the same exception with its type and message, which the fixed log
        // text does not contain.
        throw;
    }
}

} // namespace zorvane
