#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>

namespace zorvane {

// Keeping one paper for offline use: its document, its asset list and every
// figure it shows. The exam intro's "Download for offline" and the paper
// list's "Download all papers" both go through here.
class PaperDownload
{
public:
    struct Outcome
    {
        // Document, asset list and figures as kept on the device.
        qint64 bytes = 0;
        // False when shouldStop ended the run before every figure was kept.
        bool complete = true;
    };
    // Figure bytes of this paper so far, while its figures arrive.
    using BytesFn = std::function<void(qint64)>;

    // Fails with the first failure of the document, the asset list or a figure.
    static QCoro::Task<Outcome> download(qint64 paperId, BytesFn bytes = {}, std::function<bool()> shouldStop = {});

    // The paper's document is in the device cache.
    static bool isDownloaded(qint64 paperId);

    // "812 B", "3.4 KB", "120 KB", "1.2 MB".
    static QString sizeText(qint64 bytes);
};

} // namespace zorvane
