/*
 * Fetches a paper's document, then its asset list, then its figures, and adds up the bytes kept on
 * the device. The document comes first, and it alone decides isDownloaded(), which does not look
 * at the figures.
 */
#include "paper_download.h"

#include "api_service.h"
#include "paper_cache_store.h"
#include "paper_image_store.h"
#include "preferences.h"

namespace zorvane {

namespace {

qint64 entryBytes(const QString &key)
{
    const std::optional<QString> text = Preferences::getString(key);
    return text ? text->toUtf8().size() : 0;
}

} // namespace

QCoro::Task<PaperDownload::Outcome> PaperDownload::download(qint64 paperId, BytesFn bytes, std::function<bool()> shouldStop)
{
    Outcome outcome;
    // Both write the device cache as they go; then every figure the paper uses.
    co_await ApiService::fetchPaper(paperId);
    std::vector<Json> assets;
    // A stop here skips the asset list and the figures, but the document has already been fetched
    // and its cached size is still counted below.
    if (shouldStop && shouldStop()) {
        outcome.complete = false;
    } else {
        assets = co_await ApiService::fetchPaperAssets(paperId);
        PaperImageStore::ProgressFn progress;
        if (bytes)
            progress = [bytes](const PaperImageStore::Progress &p) { bytes(p.bytes); };
        const PaperImageStore::Progress images = co_await PaperImageStore::download(paperId, assets, progress, shouldStop);
        // A failed image throws, so a shortfall here means the run was stopped. A paper without
        // figures compares 0 with 0 and is complete.
        outcome.complete = images.done == images.total;
        outcome.bytes = images.bytes;
    }
    try {
        outcome.bytes += entryBytes(PaperCacheStore::paperKey(paperId)) + entryBytes(PaperCacheStore::assetsKey(paperId));
    } catch (const std::exception &) {
        // The size is for display only; an unreadable store leaves the figures' part.
    }
    co_return outcome;
}

bool PaperDownload::isDownloaded(qint64 paperId)
{
    try {
        return PaperCacheStore::readPaper(paperId).has_value();
    } catch (const std::exception &) {
        return false;
    }
}

QString PaperDownload::sizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(bytes);
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KB").arg(QString::number(double(bytes) / 1024.0, 'f', bytes < 10 * 1024 ? 1 : 0));
    return QStringLiteral("%1 MB").arg(QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1));
}

} // namespace zorvane
