# The Settings tab.
list(APPEND ZORVANE_QML_SOURCES
    features/settings/settings_screen_state.cpp features/settings/settings_screen_state.h
    features/settings/downloads_screen_state.cpp features/settings/downloads_screen_state.h
    features/settings/unsent_submissions_state.cpp features/settings/unsent_submissions_state.h
    features/settings/licences_screen_state.cpp features/settings/licences_screen_state.h)
list(APPEND ZORVANE_QML_FILES
    features/settings/SettingsScreen.qml
    features/settings/DownloadsScreen.qml
    features/settings/LicencesScreen.qml
    features/settings/BottomSheet.qml
    features/settings/SettingsTile.qml
    features/settings/TextSizeTile.qml
    features/settings/UnsentSubmissions.qml)
