/*
 * Keeps one process-wide map from paper id to asset records; setting an id again replaces its
 * list, and an unknown id yields an empty list.
 */
#include "paper_asset_store.h"

#include <unordered_map>

namespace zorvane {

namespace {

std::unordered_map<qint64, std::vector<Json>> &cache()
{
    static std::unordered_map<qint64, std::vector<Json>> map;
    return map;
}

} // namespace

void PaperAssetStore::setAssets(qint64 paperId, std::vector<Json> assets)
{
    cache()[paperId] = std::move(assets);
}

std::vector<Json> PaperAssetStore::getAssets(qint64 paperId)
{
    auto it = cache().find(paperId);
    return it == cache().end() ? std::vector<Json>() : it->second;
}

} // namespace zorvane
