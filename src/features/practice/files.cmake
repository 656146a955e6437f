list(APPEND ZORVANE_QML_SOURCES
    features/practice/practice_hub_screen_state.cpp features/practice/practice_hub_screen_state.h)
list(APPEND ZORVANE_QML_FILES
    features/practice/PracticeHubScreen.qml)
