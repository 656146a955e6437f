#include "onboarding_state.h"

#include "core/navigation/navigator.h"
#include "onboarding_screen.h"

namespace zorvane {

OnboardingState::OnboardingState(QObject *parent) : QObject(parent) {}

void OnboardingState::finish()
{
    OnboardingScreen::markDone();
    Navigator::instance()->pushAndRemoveAll(QStringLiteral("gate"));
}

} // namespace zorvane
