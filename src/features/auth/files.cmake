# Sign-in, registration, and the attempt history that sign-in replaces.
list(APPEND ZORVANE_SOURCES
    core/services/attempt_history_store.cpp core/services/attempt_history_store.h)
list(APPEND ZORVANE_QML_SOURCES
    features/auth/login_screen_state.cpp features/auth/login_screen_state.h
    features/auth/session_end.cpp features/auth/session_end.h
    features/auth/register_screen_state.cpp features/auth/register_screen_state.h)
list(APPEND ZORVANE_QML_FILES
    features/auth/LoginScreen.qml
    features/auth/RegisterScreen.qml
    features/auth/AuthField.qml
    features/auth/AuthCard.qml
    features/auth/LegalLink.qml)
