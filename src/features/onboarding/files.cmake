# The first-run introduction.
list(APPEND ZORVANE_SOURCES
    features/onboarding/onboarding_screen.cpp features/onboarding/onboarding_screen.h)
list(APPEND ZORVANE_QML_SOURCES
    features/onboarding/onboarding_state.cpp features/onboarding/onboarding_state.h)
list(APPEND ZORVANE_QML_FILES
    features/onboarding/OnboardingScreen.qml)
