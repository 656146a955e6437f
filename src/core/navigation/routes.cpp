/*
 * Turns a navigation name into the path of the QML screen behind it. The single table inside
 * files() holds the pairs, keyed by the constants of routes.h, and fileOf searches it in order on
 * each call. Nothing changes the table after it is built, so both functions are plain reads. A new
 * screen needs its constant in the header and its row here.
 */
#include "routes.h"

namespace zorvane::routes {

const std::vector<std::pair<QString, QString>> &files()
{
    // Built on the first call and kept until exit, so the returned reference stays valid. Keys are
    // the constants' values, not their identifiers: the registration row is found under
    // "register".
    static const std::vector<std::pair<QString, QString>> table{
        {onboarding, QStringLiteral("features/onboarding/OnboardingScreen.qml")},
        {gate, QStringLiteral("features/auth/AuthGate.qml")},
        {login, QStringLiteral("features/auth/LoginScreen.qml")},
        {registration, QStringLiteral("features/auth/RegisterScreen.qml")},
        {shell, QStringLiteral("features/shell/AppShell.qml")},
        {practice, QStringLiteral("features/practice/PracticeHubScreen.qml")},
        {paperList, QStringLiteral("features/exam/PaperListScreen.qml")},
        {examLoader, QStringLiteral("features/exam/ExamLoaderScreen.qml")},
        {examIntro, QStringLiteral("features/exam/ExamIntroScreen.qml")},
        {exam, QStringLiteral("features/exam/session/ExamScreen.qml")},
        {examResult, QStringLiteral("features/results/ExamResultScreen.qml")},
        {studyPlan, QStringLiteral("features/results/StudyPlanScreen.qml")},
        {theoryResult, QStringLiteral("features/results/TheoryResultScreen.qml")},
        {theoryModelAnswers, QStringLiteral("features/results/TheoryModelAnswersScreen.qml")},
        {examReview, QStringLiteral("features/results/ExamReviewScreen.qml")},
        {revisionLoader, QStringLiteral("features/results/RevisionLoaderScreen.qml")},
        {weakTopicDrill, QStringLiteral("features/results/WeakTopicDrillScreen.qml")},
        {examDashboard, QStringLiteral("features/dashboard/ExamDashboardScreen.qml")},
        {utmeMockSetup, QStringLiteral("features/mock/UTMEMockSetupScreen.qml")},
        {utmeMockSession, QStringLiteral("features/mock/UTMEMockSessionScreen.qml")},
        {utmeMockSummary, QStringLiteral("features/mock/UTMEMockSummaryScreen.qml")},
        {postUtmeMockSetup, QStringLiteral("features/mock/PostUTMEMockSetupScreen.qml")},
        {postUtmeUniversities, QStringLiteral("features/mock/PostUtmeUniversityScreen.qml")},
        {downloads, QStringLiteral("features/settings/DownloadsScreen.qml")},
        {licences, QStringLiteral("features/settings/LicencesScreen.qml")},
        {cardPreview, QStringLiteral("core/widgets/CardPreview.qml")},
    };
    return table;
}

// Exact, case-sensitive match: "gate" gives features/auth/AuthGate.qml, while "Gate" gives
// nothing.
QString fileOf(const QString &route)
{
    for (const auto &[name, file] : files())
        if (name == route)
            return file;
    // An empty string is the only sign of an unknown route, so the caller has to test for it.
    return {};
}

} // namespace zorvane::routes
