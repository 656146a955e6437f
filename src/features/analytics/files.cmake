# The Analytics tab and its trend and ring painters.
list(APPEND ZORVANE_QML_SOURCES
    features/analytics/analytics_screen_state.cpp features/analytics/analytics_screen_state.h
    features/analytics/sparkline_painter.cpp features/analytics/sparkline_painter.h)
list(APPEND ZORVANE_QML_FILES
    features/analytics/AnalyticsScreen.qml)
