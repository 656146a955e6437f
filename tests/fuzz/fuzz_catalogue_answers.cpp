// The subjects and papers answers of the catalogue, in any shape.
#include "core/json/json_text.h"
#include "core/services/catalogue_answers.h"
#include "fuzz_target.h"

#include <exception>
#include <string>

using namespace zorvane;

// Feeds input that parses as JSON to the subject reader and then to the paper-list reader, each in
// its own try block so that a refusal by the first does not keep the second from running.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Json answer;
    try {
        answer = json::parse(std::string_view(reinterpret_cast<const char *>(data), size));
    } catch (const std::exception &) {
        return 0;
    }
    try {
        (void)subjectsOfAnswer(answer);
    } catch (const std::exception &) {
    }
    try {
        (void)papersOf(arrayOfObjects(answer, "the paper list").get<std::vector<Json>>());
    } catch (const std::exception &) {
    }
    return 0;
}
