# The four-tab shell and what its tabs share.
list(APPEND ZORVANE_SOURCES
    features/shell/url_opener.cpp features/shell/url_opener.h)
list(APPEND ZORVANE_QML_SOURCES
    features/shell/connection_banner_state.cpp features/shell/connection_banner_state.h)
list(APPEND ZORVANE_QML_FILES
    features/shell/AppShell.qml
    features/shell/Snackbar.qml
    features/shell/BrandButton.qml)
