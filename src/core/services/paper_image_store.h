#pragma once

#include "core/json/json_text.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace zorvane {

// The images of downloaded papers, kept in the preference store so a paper
// sat offline shows its figures. An image is filed under its published
// address (the image proxy's "url"), not under the proxy address itself: the
// bundled service listens on a new port at every start.
class PaperImageStore
{
public:
    struct Progress
    {
        int done = 0;
        int total = 0;
        qint64 bytes = 0;
    };
    using ProgressFn = std::function<void(const Progress &)>;

    // The published address a tile's address stands for.
    static QString keyOf(const QString &tileAddress);
    // The stored bytes for a tile's address (proxy or published), if any.
    static std::optional<QByteArray> read(const QString &tileAddress);
    static void save(qint64 paperId, const QString &publishedUrl, const QByteArray &bytes);

    // Fetches every image the asset records name through the image proxy and
    // keeps it for the paper. Fails (and keeps what it has) at the first image
    // the service does not give; cancelled when shouldStop says so.
    static QCoro::Task<Progress> download(qint64 paperId, std::vector<Json> assets, ProgressFn progress = {},
                                          std::function<bool()> shouldStop = {});

    static QStringList imagesOf(qint64 paperId);
    static qint64 storedBytes(qint64 paperId);
    // Forgets the paper's images, keeping those another downloaded paper uses.
    static void removePaper(qint64 paperId);

    static QString imageKey(const QString &publishedUrl);
    static QString indexKey(qint64 paperId);
};

} // namespace zorvane
