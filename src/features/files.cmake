# Start-up gate and the placeholder screens it leads to until their areas land.
list(APPEND ZORVANE_SOURCES
    features/onboarding/onboarding_screen.cpp features/onboarding/onboarding_screen.h)
list(APPEND ZORVANE_QML_SOURCES
    features/auth/auth_gate_state.cpp features/auth/auth_gate_state.h
    features/onboarding/onboarding_state.cpp features/onboarding/onboarding_state.h)
list(APPEND ZORVANE_QML_FILES
    features/auth/AuthGate.qml)
