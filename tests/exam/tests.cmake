zorvane_add_test(tst_exam_persistence SOURCES exam/tst_exam_persistence.cpp)
zorvane_add_test(tst_exam_screen SOURCES exam/tst_exam_screen.cpp)
zorvane_add_test(tst_exam_ui QML SOURCES exam/tst_exam_ui.cpp)
