list(APPEND ZORVANE_QML_SOURCES
    features/exam/session/exam_screen_state.cpp features/exam/session/exam_screen_state.h)
list(APPEND ZORVANE_QML_FILES
    features/exam/session/ExamScreen.qml
    features/exam/session/TimerBadge.qml
    features/exam/session/ExamDialog.qml)
