#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>

namespace zorvane {

// Makes sure a paper's image records are in the asset store for the question
// cards: fetched when missing, failures ignored. `done` runs at the end only
// while `owner` still exists.
QCoro::Task<void> primeAssets(qint64 paperId, QPointer<QObject> owner, std::function<void()> done);

} // namespace zorvane
