# The Home tab, the subject mastery dashboard of an exam body, and their shared pieces.
list(APPEND ZORVANE_QML_FILES
    features/dashboard/StatBox.qml
    features/dashboard/PullToRefresh.qml)
