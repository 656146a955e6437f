# The first-run introduction.
list(APPEND ZORVANE_QML_FILES
    features/onboarding/OnboardingScreen.qml)
