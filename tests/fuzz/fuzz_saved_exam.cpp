// A saved exam as the device's store gives it back, however damaged.
#include "core/services/exam_state_store.h"
#include "fuzz_target.h"

#include <QString>
#include <exception>

using namespace zorvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        (void)ExamStateStore::decode(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const std::exception &) {
    }
    return 0;
}
