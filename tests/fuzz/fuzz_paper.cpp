// A paper document as the service or the cache hands it over.
#include "core/json/json_text.h"
#include "core/models/paper.h"
#include "fuzz_target.h"

#include <exception>
#include <string>

using namespace zorvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        const Paper paper = Paper::fromJson(json::parse(std::string_view(reinterpret_cast<const char *>(data), size)));
        for (const Json &q : paper.questions) {
            (void)questionNumber(q);
            (void)serviceQuestionNumber(q);
        }
    } catch (const std::exception &) {
        // A clear refusal is a fine outcome; only a crash or a sanitizer report is not.
    }
    return 0;
}
