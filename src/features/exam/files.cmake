list(APPEND ZORVANE_QML_SOURCES
    features/exam/paper_list_screen_state.cpp features/exam/paper_list_screen_state.h
    features/exam/exam_loader_screen_state.cpp features/exam/exam_loader_screen_state.h
    features/exam/exam_intro_screen_state.cpp features/exam/exam_intro_screen_state.h
    features/exam/download_all_state.cpp features/exam/download_all_state.h)
list(APPEND ZORVANE_QML_FILES
    features/exam/PaperListScreen.qml
    features/exam/ExamLoaderScreen.qml
    features/exam/ExamIntroScreen.qml)
