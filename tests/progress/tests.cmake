zorvane_add_test(tst_analytics SOURCES progress/tst_analytics.cpp)
