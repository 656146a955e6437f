/*
 * Downloads a list of papers one after another and keeps the counts, bytes and closing text that
 * the view shows. start() cleans the ids and hands them to startTask, a coroutine that awaits one
 * download at a time and emits changed after each step. cancel() only raises a flag, which that
 * coroutine reads between papers and through the stop callback. Counts and result stay readable
 * after the run, until the next one resets them.
 */
#include "download_all_state.h"
#include "core/errors/log.h"

#include "core/errors/errors.h"
#include "core/services/paper_download.h"
#include "core/services/service_link.h"

#include <QDebug>
#include <QPointer>

namespace zorvane {

namespace {
// Declared outside the coroutine: GCC 12 crashes on a local enum in a coroutine frame.
enum class PaperEnd { Saved, Failed, Stopped };
} // namespace

DownloadAllState::DownloadAllState(QObject *parent) : QObject(parent)
{
    // The offline flag, canStart and the button text all depend on the link, and all three are
    // notified through changed.
    connect(ServiceLink::instance(), &ServiceLink::offlineChanged, this, &DownloadAllState::changed);
}

bool DownloadAllState::offline() const
{
    return ServiceLink::offline();
}

// Before the first run there are no ids, and the test avoids dividing zero by zero.
double DownloadAllState::fraction() const
{
    return m_ids.isEmpty() ? 0.0 : double(m_done) / double(m_ids.size());
}

QString DownloadAllState::progressText() const
{
    return QStringLiteral("%1 of %2 · %3").arg(m_done).arg(m_ids.size()).arg(PaperDownload::sizeText(bytes()));
}

// The running state is tested first, so a link lost in the middle of a run does not change the
// label to "Needs a connection".
QString DownloadAllState::buttonText() const
{
    if (m_running)
        return m_cancel ? QStringLiteral("Cancelling…") : QStringLiteral("Downloading…");
    return offline() ? QStringLiteral("Needs a connection") : QStringLiteral("Download all papers");
}

// Values that are not numbers are dropped, and a repeated id keeps its first place: 7, "x", 7, 9
// becomes 7, 9, with a total of 2.
void DownloadAllState::start(const QVariantList &paperIds)
{
    QList<qint64> ids;
    for (const QVariant &v : paperIds) {
        bool ok = false;
        const qint64 id = v.toLongLong(&ok);
        if (ok && !ids.contains(id))
            ids << id;
    }
    startTask(ids);
}

void DownloadAllState::cancel()
{
    if (!m_running || m_cancel)
        return;
    // m_running stays true until the coroutine has wound up, so no second run can start in
    // between.
    m_cancel = true;
    emit changed();
}

QCoro::Task<void> DownloadAllState::startTask(QList<qint64> paperIds)
{
    if (m_running || paperIds.isEmpty())
        co_return;
    // Only the result text changes here; the counts of an earlier run remain and finished is not
    // emitted.
    if (offline()) {
        m_result = QStringLiteral("Needs a connection");
        emit changed();
        co_return;
    }
    QPointer<DownloadAllState> guard(this);
    m_ids = paperIds;
    m_running = true;
    m_cancel = false;
    m_done = 0;
    m_failed = 0;
    m_bytes = 0;
    m_paperBytes = 0;
    m_result.clear();
    emit changed();
    // m_done also counts failures, so the number of kept papers needs its own counter for the
    // closing text.
    int saved = 0;
    for (const qint64 id : paperIds) {
        if (m_cancel)
            break;
        // Stays Failed when the download throws, as the catch block does not set it.
        PaperEnd how = PaperEnd::Failed;
        // Named, not temporaries in the awaited call: their lifetime must span the whole await.
        const PaperDownload::BytesFn onBytes = [guard, this](qint64 b) {
            if (!guard)
                return;
            // Assigned, not added: the callback's figure replaces the previous one for this paper,
            // while m_bytes holds the papers before it.
            m_paperBytes = b;
            emit changed();
        };
        // The guard comes first, so m_cancel is not read once the object is gone.
        const std::function<bool()> stop = [guard, this] { return !guard || m_cancel; };
        try {
            const PaperDownload::Outcome outcome = co_await PaperDownload::download(id, onBytes, stop);
            if (!guard)
                co_return;
            m_bytes += outcome.bytes;
            how = outcome.complete ? PaperEnd::Saved : PaperEnd::Stopped;
        } catch (const std::exception &e) {
            if (!guard)
                co_return;
            qCWarning(log::net).noquote() << "Download all failed: paper" << id << displayText(e);
        }
        // Cleared before the next changed, so the view never sees this paper's bytes counted in
        // both fields. After a failure its partial bytes leave the total.
        m_paperBytes = 0;
        // A paper that Cancel cut short between its figures is neither kept nor failed.
        if (how == PaperEnd::Saved) {
            ++saved;
            ++m_done;
            emit paperSaved(id);
        } else if (how == PaperEnd::Failed) {
            ++m_failed;
            ++m_done;
        }
        emit changed();
    }
    m_running = false;
    QStringList lines;
    // Two parts appear only after a cancelled run with failures: "Cancelled: 3 of 5 papers
    // downloaded · 1 paper could not be downloaded". A full run with failures reports just the
    // failures.
    if (m_cancel)
        lines << QStringLiteral("Cancelled: %1 of %2 papers downloaded").arg(saved).arg(paperIds.size());
    else if (m_failed == 0)
        lines << (paperIds.size() == 1 ? QStringLiteral("The paper is downloaded")
                                       : QStringLiteral("All %1 papers are downloaded").arg(paperIds.size()));
    if (m_failed > 0)
        lines << (m_failed == 1 ? QStringLiteral("1 paper could not be downloaded")
                                : QStringLiteral("%1 papers could not be downloaded").arg(m_failed));
    m_result = lines.join(QStringLiteral(" · "));
    // Cleared only after the text above has read it.
    m_cancel = false;
    emit changed();
    emit finished();
}

} // namespace zorvane
