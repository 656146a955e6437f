# The Home tab, the subject mastery dashboard of an exam body, and their shared pieces.
list(APPEND ZORVANE_SOURCES
    core/models/mastery_report.cpp core/models/mastery_report.h
    core/services/analytics_api.cpp)
list(APPEND ZORVANE_QML_SOURCES
    features/dashboard/exam_dashboard_screen_state.cpp features/dashboard/exam_dashboard_screen_state.h
    features/dashboard/dashboard_screen_state.cpp features/dashboard/dashboard_screen_state.h)
list(APPEND ZORVANE_QML_FILES
    features/dashboard/StatBox.qml
    features/dashboard/PullToRefresh.qml
    features/dashboard/ExamDashboardScreen.qml
    features/dashboard/DashboardScreen.qml)
