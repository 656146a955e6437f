// Question text with TeX in it, split into text and formula runs.
#include "core/math/mixed_content.h"
#include "fuzz_target.h"

#include <QString>

using namespace zorvane::math;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const ContentPart &part : splitMixedContent(text))
        (void)part;
    (void)sanitizeLatex(text);
    (void)isLikelyTeX(text);
    (void)isDisplayFormula(text);
    return 0;
}
