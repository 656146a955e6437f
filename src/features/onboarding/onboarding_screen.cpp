/*
 * Reads and writes the introduction's flag in the preferences, turning a storage exception into a
 * logged warning so that callers need no handling.
 */
#include "onboarding_screen.h"
#include "core/errors/log.h"

#include "core/services/preferences.h"

#include <cstdio>

namespace zorvane {

namespace {
const QString kDoneKey = QStringLiteral("onboarding_done_v1");
}

bool OnboardingScreen::isDone()
{
    try {
        // A flag that was never written counts as not done, and so does a failed read.
        return Preferences::getBool(kDoneKey).value_or(false);
    } catch (const std::exception &e) {
        qCWarning(log::store, "First-run flag not read: %s", e.what());
        return false;
    }
}

void OnboardingScreen::markDone()
{
    try {
        Preferences::setBool(kDoneKey, true);
    } catch (const std::exception &e) {
        // The introduction shows again next time; nothing else is lost.
        qCWarning(log::store, "First-run flag not saved: %s", e.what());
    }
}

} // namespace zorvane
