zorvane_add_test(tst_analytics SOURCES progress/tst_analytics.cpp)
zorvane_add_test(tst_exam_dashboard SOURCES progress/tst_exam_dashboard.cpp progress/query_server.h)
zorvane_add_test(tst_dashboard SOURCES progress/tst_dashboard.cpp)
set_property(TEST tst_dashboard APPEND PROPERTY ENVIRONMENT "TZ=Africa/Lagos")
