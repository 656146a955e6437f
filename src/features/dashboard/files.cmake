# The Home tab and the subject mastery dashboard of an exam body.
list(APPEND ZORVANE_QML_SOURCES
    features/dashboard/exam_dashboard_screen_state.cpp features/dashboard/exam_dashboard_screen_state.h
    features/dashboard/dashboard_screen_state.cpp features/dashboard/dashboard_screen_state.h)
list(APPEND ZORVANE_QML_FILES
    features/dashboard/StatBox.qml
    features/dashboard/ExamDashboardScreen.qml
    features/dashboard/DashboardScreen.qml)
