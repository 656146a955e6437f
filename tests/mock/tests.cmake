zorvane_add_test(tst_mock_screens SOURCES mock/tst_mock_screens.cpp)
zorvane_add_test(tst_mock_setup SOURCES mock/tst_mock_setup.cpp)
zorvane_add_test(tst_mock_session SOURCES mock/tst_mock_session.cpp)
