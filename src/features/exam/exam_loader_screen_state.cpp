#include "exam_loader_screen_state.h"
#include "core/errors/log.h"

#include "core/models/paper_ref.h"
#include "core/math/paper_preparer.h"
#include "core/navigation/navigator.h"
#include "core/navigation/routes.h"
#include "core/errors/errors.h"
#include "core/services/api_service.h"
#include "core/services/paper_asset_store.h"
#include "core/widgets/notices.h"

#include <QPointer>
#include <QtDebug>

namespace zorvane {

ExamLoaderScreenState::ExamLoaderScreenState(QObject *parent) : QObject(parent) {}

void ExamLoaderScreenState::setPaperId(qint64 id)
{
    if (m_paperId == id)
        return;
    m_paperId = id;
    emit paperIdChanged();
}

void ExamLoaderScreenState::start()
{
    loadPaper();
}

QCoro::Task<void> ExamLoaderScreenState::loadPaper()
{
    QPointer<ExamLoaderScreenState> guard(this);
    const qint64 id = m_paperId;
    PaperPtr paper;
    try {
        paper = co_await ApiService::fetchPaper(id);
    } catch (const std::exception &) {
        paper.reset();
    }
    if (!guard || !m_shown)
        co_return;
    if (!paper) {
        // Back first, so the list in front is the one that shows the notice.
        Navigator::instance()->pop();
        Notices::instance()->show(QStringLiteral("Failed to load exam paper"));
        co_return;
    }
    // Formulas are typeset while the student reads the intro, so the exam's
    // cards draw from the cache.
    math::preparePaper(Json(paper->questions));
    std::optional<QString> assetsFailure;
    try {
        PaperAssetStore::setAssets(id, co_await ApiService::fetchPaperAssets(id));
    } catch (const std::exception &e) {
        assetsFailure = textFormOf(e);
    }
    if (assetsFailure) {
        // The exam goes on without images.
        qCWarning(log::net).noquote() << QStringLiteral("fetchPaperAssets failed: ") + *assetsFailure;
        PaperAssetStore::setAssets(id, {});
    }
    if (!guard || !m_shown)
        co_return;
    Navigator::instance()->replace(routes::examIntro, {{QStringLiteral("paper"), QVariant::fromValue(PaperRef(paper))}});
}

} // namespace zorvane
