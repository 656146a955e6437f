list(APPEND ZORVANE_SOURCES
    features/mock/mock_models.cpp features/mock/mock_models.h)
list(APPEND ZORVANE_QML_SOURCES
    features/mock/post_utme_university_screen_state.cpp features/mock/post_utme_university_screen_state.h)
list(APPEND ZORVANE_QML_FILES
    features/mock/PostUtmeUniversityScreen.qml)
