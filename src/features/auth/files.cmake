# The start-up gate, sign-in and registration, and ending a refused session.
list(APPEND ZORVANE_QML_SOURCES
    features/auth/auth_gate_state.cpp features/auth/auth_gate_state.h
    features/auth/login_screen_state.cpp features/auth/login_screen_state.h
    features/auth/session_end.cpp features/auth/session_end.h
    features/auth/register_screen_state.cpp features/auth/register_screen_state.h)
list(APPEND ZORVANE_QML_FILES
    features/auth/AuthGate.qml
    features/auth/LoginScreen.qml
    features/auth/RegisterScreen.qml
    features/auth/AuthField.qml
    features/auth/AuthCard.qml
    features/auth/LegalLink.qml)
