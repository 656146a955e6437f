list(APPEND ZORVANE_SOURCES
    features/exam/session/calculator.cpp features/exam/session/calculator.h)
list(APPEND ZORVANE_QML_SOURCES
    features/exam/session/exam_screen_state.cpp features/exam/session/exam_screen_state.h
    features/exam/session/calculator_state.cpp features/exam/session/calculator_state.h
    features/exam/session/theory_grading.cpp features/exam/session/theory_grading.h)
list(APPEND ZORVANE_QML_FILES
    features/exam/session/ExamScreen.qml
    features/exam/session/TimerBadge.qml
    features/exam/session/ExamDialog.qml
    features/exam/session/Calculator.qml
    features/exam/session/TheoryGradeRow.qml)
