// The service's attempt rows merged into the device's history, and the stored
// history read back.
#include "core/json/json_text.h"
#include "core/services/attempt_history_store.h"
#include "fuzz_target.h"

#include <QString>
#include <exception>
#include <string>

using namespace zorvane;

// Reads the same bytes twice, as stored history text and as the service's JSON: an array is merged
// as rows into the decoded list, an object is read as a single row, other JSON is dropped, and an
// exception counts as a refusal.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    try {
        const std::vector<Json> local = AttemptHistoryStore::decodeList(QString::fromUtf8(text.data(), qsizetype(text.size())));
        const Json rows = json::parse(text);
        if (rows.is_array())
            (void)AttemptHistoryStore::merged(local, rows.get<std::vector<Json>>());
        else if (rows.is_object())
            (void)AttemptHistoryStore::entryFromRow(rows);
    } catch (const std::exception &) {
    }
    return 0;
}
