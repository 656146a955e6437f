/*
 * Lists the papers cached on the device with their sizes and removes single ones. reload() walks
 * the cached keys in Preferences, adds up document, image list and figure bytes for each paper,
 * and rebuilds the rows and the total from nothing. remove() deletes a paper's data and then
 * reloads, so the rows come from what is stored rather than from edits to the old list.
 */
#include "downloads_screen_state.h"

#include "core/models/paper.h"
#include "core/services/paper_cache_store.h"
#include "core/services/paper_download.h"
#include "core/services/paper_image_store.h"
#include "core/services/preferences.h"

namespace zorvane {

DownloadsScreenState::DownloadsScreenState(QObject *parent) : QObject(parent)
{
    reload();
}

QString DownloadsScreenState::sizeText(qint64 bytes)
{
    return PaperDownload::sizeText(bytes);
}

QString DownloadsScreenState::totalText() const
{
    if (m_papers.isEmpty())
        return QStringLiteral("No papers are downloaded yet.");
    const int n = int(m_papers.size());
    return QStringLiteral("%1 %2 · %3 on this device")
        .arg(n)
        .arg(n == 1 ? QStringLiteral("paper") : QStringLiteral("papers"))
        .arg(sizeText(m_totalBytes));
}

void DownloadsScreenState::reload()
{
    m_papers.clear();
    m_totalBytes = 0;
    m_error.clear();
    try {
        const QString prefix = QStringLiteral("paper_cache_v1_");
        for (const QString &key : Preferences::keysWithPrefix(prefix)) {
            // The id is the rest of the key after the prefix: paper_cache_v1_42 gives 42. Keys
            // whose rest is not a number are skipped.
            const std::optional<qint64> id = json::parseInt(key.mid(prefix.size()).toStdString());
            if (!id)
                continue;
            const std::optional<QString> document = Preferences::getString(key);
            const std::optional<QString> assets = Preferences::getString(PaperCacheStore::assetsKey(*id));
            // Measured as UTF-8, because QString::size() counts UTF-16 units and not bytes.
            qint64 bytes = (document ? document->toUtf8().size() : 0) + (assets ? assets->toUtf8().size() : 0);
            const int figures = int(PaperImageStore::imagesOf(*id).size());
            bytes += PaperImageStore::storedBytes(*id);
            // Fallback title, kept when the document is absent or can't be parsed.
            QString title = QStringLiteral("Paper %1").arg(*id);
            QString detail;
            if (const std::optional<Json> json = PaperCacheStore::readPaper(*id)) {
                try {
                    const Paper paper = Paper::fromJson(*json);
                    title = paper.subject + QStringLiteral(" - ") + paper.examBody
                        + (paper.year > 0 ? QStringLiteral(" ") + QString::number(paper.year) : QString());
                    detail = QStringLiteral("%1 questions").arg(paper.questions.size());
                } catch (const std::exception &) {
                    // Caught per paper, so one broken document doesn't end the listing. Its row
                    // stays, with its size, and can still be removed.
                    detail = QStringLiteral("Cannot be read");
                }
            }
            if (figures > 0)
                detail += (detail.isEmpty() ? QString() : QStringLiteral(" · "))
                    + (figures == 1 ? QStringLiteral("1 figure") : QStringLiteral("%1 figures").arg(figures));
            m_totalBytes += bytes;
            m_papers << QVariantMap{{QStringLiteral("paperId"), *id},
                                    {QStringLiteral("title"), title},
                                    {QStringLiteral("detail"), detail},
                                    {QStringLiteral("sizeText"), sizeText(bytes)},
                                    {QStringLiteral("bytes"), bytes}};
        }
    } catch (const std::exception &e) {
        // Rows and bytes gathered before the failure stay visible beside the error.
        m_error = QStringLiteral("The downloads could not be read: ") + QString::fromUtf8(e.what());
    }
    emit changed();
}

void DownloadsScreenState::remove(qint64 paperId)
{
    try {
        // Runs before the transaction, so if it throws, the document and the image list keep their
        // entries.
        PaperImageStore::removePaper(paperId);
        Preferences::transaction([&] {
            Preferences::remove(PaperCacheStore::paperKey(paperId));
            Preferences::remove(PaperCacheStore::assetsKey(paperId));
        });
    } catch (const std::exception &e) {
        // reload() clears m_error, so the message has to be set after it and announced with a
        // second signal.
        reload();
        m_error = QStringLiteral("The paper could not be removed: ") + QString::fromUtf8(e.what());
        emit changed();
        return;
    }
    reload();
}

} // namespace zorvane
