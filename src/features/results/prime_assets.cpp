#include "prime_assets.h"

#include "core/services/api_service.h"
#include "core/services/paper_asset_store.h"
#include "core/widgets/question_card_state.h"

#include <vector>

namespace zorvane {

QCoro::Task<void> primeAssets(qint64 paperId, QPointer<QObject> owner, std::function<void()> done)
{
    try {
        std::vector<Json> assets = co_await ApiService::fetchPaperAssets(paperId);
        PaperAssetStore::setAssets(paperId, std::move(assets));
        QuestionCardState::assetsUpdated(paperId);
    } catch (const std::exception &) {
        // The cards draw without the missing images.
    }
    if (owner && done)
        done();
}

} // namespace zorvane
