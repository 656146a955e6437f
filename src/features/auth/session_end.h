#pragma once

#include <QString>

namespace zorvane {

// Whatever authorised request the service answers 401 (profile, dashboard,
// analytics, mastery, attempts, a paper, a submission), the session ends the
// same way: the token goes, the student lands on the sign-in screen with
// kSessionEndedNotice, and the history, the outbox and the caches stay.
// Installed once at start-up, before the first request.
void installSessionEnd();

inline constexpr const char *kSessionEndedNotice = "Your session has ended. Please sign in again.";

// Opens the sign-in screen with the notice, unless the student is already
// on the sign-in side (sign-in, registration, introduction).
void showSessionEnded();

} // namespace zorvane
