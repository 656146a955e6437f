# The four-tab shell and its connection banner.
list(APPEND ZORVANE_QML_SOURCES
    features/shell/connection_banner_state.cpp features/shell/connection_banner_state.h)
list(APPEND ZORVANE_QML_FILES
    features/shell/AppShell.qml)
