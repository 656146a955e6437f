zorvane_add_test(tst_analytics SOURCES progress/tst_analytics.cpp)
zorvane_add_test(tst_exam_dashboard SOURCES progress/tst_exam_dashboard.cpp progress/query_server.h)
