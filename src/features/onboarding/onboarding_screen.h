#pragma once

namespace zorvane {

// The first-run flag of the introduction; once set it is never reset.
class OnboardingScreen
{
public:
    static bool isDone();
    static void markDone();
};

} // namespace zorvane
