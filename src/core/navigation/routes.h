#pragma once

#include <QString>
#include <utility>
#include <vector>

namespace zorvane::routes {

// Every screen the navigator can show, by the name states and QML push.
// A name not in this table would land on the placeholder page at run time,
// so C++ pushes these constants and a test checks QML's literal names.
inline const QString onboarding = QStringLiteral("onboarding");
inline const QString gate = QStringLiteral("gate");
inline const QString login = QStringLiteral("login");
inline const QString registration = QStringLiteral("register");
inline const QString shell = QStringLiteral("shell");
inline const QString practice = QStringLiteral("practice");
inline const QString paperList = QStringLiteral("paperList");
inline const QString examLoader = QStringLiteral("examLoader");
inline const QString examIntro = QStringLiteral("examIntro");
inline const QString exam = QStringLiteral("exam");
inline const QString examResult = QStringLiteral("examResult");
inline const QString studyPlan = QStringLiteral("studyPlan");
inline const QString theoryResult = QStringLiteral("theoryResult");
inline const QString theoryModelAnswers = QStringLiteral("theoryModelAnswers");
inline const QString examReview = QStringLiteral("examReview");
inline const QString revisionLoader = QStringLiteral("revisionLoader");
inline const QString weakTopicDrill = QStringLiteral("weakTopicDrill");
inline const QString examDashboard = QStringLiteral("examDashboard");
inline const QString utmeMockSetup = QStringLiteral("utmeMockSetup");
inline const QString utmeMockSession = QStringLiteral("utmeMockSession");
inline const QString utmeMockSummary = QStringLiteral("utmeMockSummary");
inline const QString postUtmeMockSetup = QStringLiteral("postUtmeMockSetup");
inline const QString postUtmeUniversities = QStringLiteral("postUtmeUniversities");
inline const QString downloads = QStringLiteral("downloads");
inline const QString licences = QStringLiteral("licences");
inline const QString cardPreview = QStringLiteral("cardPreview");

// Route -> QML file, relative to the module's root.
const std::vector<std::pair<QString, QString>> &files();
// The file of ROUTE; empty for a name the table does not hold.
QString fileOf(const QString &route);

} // namespace zorvane::routes
