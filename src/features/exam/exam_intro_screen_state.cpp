/*
 * Backs the page shown before an exam: it describes the chosen paper, holds the choice of practice
 * or mock mode, saves the paper for offline use and opens the exam. Whether the paper is on the
 * device is cached in m_downloaded, which refreshDownloaded renews when the paper or the link
 * changes and after a download. The download label is derived from that flag, the link and
 * m_downloading, so a change in any of them has to emit downloadLabelChanged.
 */
#include "exam_intro_screen_state.h"

#include "core/navigation/navigator.h"
#include "core/navigation/routes.h"
#include "core/errors/errors.h"
#include "core/services/api_service.h"
#include "core/services/paper_download.h"
#include "core/services/service_link.h"
#include "core/widgets/notices.h"

#include <QPointer>

namespace zorvane {

ExamIntroScreenState::ExamIntroScreenState(QObject *parent) : QObject(parent)
{
    connect(ServiceLink::instance(), &ServiceLink::offlineChanged, this, [this] {
        // Runs first, so whoever reads the label on the signals below gets the renewed flag. The
        // label signal is still needed after it, since refreshDownloaded is silent when the flag
        // stays the same.
        refreshDownloaded();
        emit offlineChanged();
        emit downloadLabelChanged();
    });
    connect(this, &ExamIntroScreenState::downloadingChanged, this, &ExamIntroScreenState::downloadLabelChanged);
}

bool ExamIntroScreenState::offline() const
{
    return ServiceLink::offline();
}

// A running download outranks the link state. Online, the label offers the download even when the
// paper is already kept.
QString ExamIntroScreenState::downloadLabel() const
{
    if (m_downloading)
        return QStringLiteral("Downloading…");
    if (offline())
        return m_downloaded ? QStringLiteral("Downloaded for offline use") : QStringLiteral("Needs a connection");
    return QStringLiteral("Download for offline");
}

void ExamIntroScreenState::refreshDownloaded()
{
    // Without a valid paper the store is not asked and the flag becomes false.
    const bool downloaded = m_paper.valid() && PaperDownload::isDownloaded(m_paper.id());
    if (downloaded == m_downloaded)
        return;
    m_downloaded = downloaded;
    emit downloadLabelChanged();
}

void ExamIntroScreenState::setPaper(const PaperRef &paper)
{
    if (m_paper == paper)
        return;
    // Stored before the refresh, which looks up the id of m_paper, and the refresh comes before
    // paperChanged so that its listeners find the flag matching the new paper.
    m_paper = paper;
    refreshDownloaded();
    emit paperChanged();
}

// Gives, for example, "Physics • UTME • 2019", and an empty text while no valid paper is set.
QString ExamIntroScreenState::title() const
{
    if (!m_paper.valid())
        return QString();
    return m_paper.subject() + QStringLiteral(" • ") + m_paper.examBody() + QStringLiteral(" • ")
           + QString::number(m_paper.year());
}

QString ExamIntroScreenState::cannotStartText() const
{
    return QStringLiteral("This paper has no questions yet, so it cannot be started.");
}

void ExamIntroScreenState::setMockMode(bool on)
{
    if (m_mockMode == on)
        return;
    m_mockMode = on;
    emit mockModeChanged();
}

QString ExamIntroScreenState::modeLine() const
{
    return m_mockMode ? QStringLiteral("Mock Mode: avoid quitting. Treat this like the real exam.")
                      : QStringLiteral("Practice Mode: feel free to review and learn at your pace.");
}

QString ExamIntroScreenState::startLabel() const
{
    return m_mockMode ? QStringLiteral("START MOCK EXAM") : QStringLiteral("START PRACTICE");
}

void ExamIntroScreenState::setDownloading(bool on)
{
    if (m_downloading == on)
        return;
    m_downloading = on;
    emit downloadingChanged();
}

// Lets QML start the download without handling a task; the coroutine runs on after this returns.
void ExamIntroScreenState::downloadForOffline()
{
    downloadForOfflineTask();
}

QCoro::Task<void> ExamIntroScreenState::downloadForOfflineTask()
{
    if (m_downloading || !m_paper.valid())
        co_return;
    // No request is made offline; the notice only tells whether a copy is already there.
    if (offline()) {
        Notices::instance()->show(m_downloaded ? QStringLiteral("Saved for offline use ✅") : QStringLiteral("Needs a connection"),
                                  4000);
        co_return;
    }
    QPointer<ExamIntroScreenState> guard(this);
    // Set before the await, so a second press during the download returns at the top.
    setDownloading(true);
    const qint64 id = m_paper.id();
    // Presence marks the failure, so even an empty error text would be reported as one.
    std::optional<QString> failure;
    try {
        co_await PaperDownload::download(id);
    } catch (const std::exception &e) {
        failure = displayText(e);
    }
    // The page may have been destroyed during the download, and everything below uses its members.
    if (!guard)
        co_return;
    // Done after a failure too, and for the paper set now, which may differ from the one
    // downloaded.
    refreshDownloaded();
    // After detach() the download still runs to its end, but without a notice.
    if (m_shown)
        Notices::instance()->show(failure ? QStringLiteral("Could not download now: ") + *failure
                                          : QStringLiteral("Saved for offline use ✅"),
                                  4000);
    setDownloading(false);
}

// A paper with no questions ends in a notice, without navigation. Otherwise the exam route
// receives the whole PaperRef, wrapped in a QVariant, and the chosen mode.
void ExamIntroScreenState::startExam()
{
    if (!canStart()) {
        Notices::instance()->show(cannotStartText());
        return;
    }
    Navigator::instance()->replace(routes::exam, {{QStringLiteral("paper"), QVariant::fromValue(m_paper)},
                                                            {QStringLiteral("mockMode"), m_mockMode}});
}

} // namespace zorvane
