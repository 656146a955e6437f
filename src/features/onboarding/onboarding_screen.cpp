#include "onboarding_screen.h"

#include "core/services/preferences.h"

namespace zorvane {

namespace {
const QString kDoneKey = QStringLiteral("onboarding_done_v1");
}

bool OnboardingScreen::isDone()
{
    return Preferences::getBool(kDoneKey).value_or(false);
}

void OnboardingScreen::markDone()
{
    Preferences::setBool(kDoneKey, true);
}

} // namespace zorvane
