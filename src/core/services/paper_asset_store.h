#pragma once

#include "core/json/json_text.h"

#include <vector>

namespace zorvane {

// The image records of each paper for this run of the app; the question card
// finds its images here. Filled by the catalogue and the loader, never cleared.
class PaperAssetStore
{
public:
    static void setAssets(qint64 paperId, std::vector<Json> assets);
    static std::vector<Json> getAssets(qint64 paperId);
};

} // namespace zorvane
