#pragma once

#include "core/json/json_text.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace zorvane {

// The last good catalogue answers, kept in the preference store so a paper
// fetched once can be sat offline. Entries are JSON text; they never expire.
class PaperCacheStore
{
public:
    static void saveSubjects(const QString &examBody, const QStringList &subjects);
    static QStringList readSubjects(const QString &examBody);

    static void saveSubPapers(const QString &subject, const QString &examBody, const Json &rows);
    static std::vector<Json> readSubPapers(const QString &subject, const QString &examBody);

    static void savePaper(qint64 paperId, const Json &document);
    static std::optional<Json> readPaper(qint64 paperId);

    static void saveAssets(qint64 paperId, const std::vector<Json> &assets);
    static std::vector<Json> readAssets(qint64 paperId);

    // Exam body and subject are trimmed and lower-cased, so "UTME", "utme" and
    // " UTME " share one entry.
    static QString subjectsKey(const QString &examBody);
    static QString subPapersKey(const QString &subject, const QString &examBody);
    static QString paperKey(qint64 paperId);
    static QString assetsKey(qint64 paperId);
};

} // namespace zorvane
