zorvane_add_test(tst_attempt_history SOURCES auth/tst_attempt_history.cpp)
zorvane_add_test(tst_auth_flow SOURCES auth/tst_auth_flow.cpp)
