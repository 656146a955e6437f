#pragma once

#include "content.h"
#include "store.h"

namespace zorvane {

inline constexpr const char *kDemoEmail = "demo@zorvane.test";
inline constexpr const char *kDemoPassword = "demo-pass-2026";

// Adds the demo account with a few past attempts and graded theory parts, and
// two classmates for the ranking. Does nothing when the demo account exists.
void seedDemo(Store &store, const Content &content);

}  // namespace zorvane
