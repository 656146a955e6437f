zorvane_add_test(tst_exam_persistence SOURCES exam/tst_exam_persistence.cpp)
zorvane_add_test(tst_exam_screen SOURCES exam/tst_exam_screen.cpp)
zorvane_add_test(tst_exam_ui QML SOURCES exam/tst_exam_ui.cpp)

# The crash test kills this driver at random moments and restarts it.
qt_add_executable(exam_crash_driver exam/exam_crash_driver.cpp)
target_link_libraries(exam_crash_driver PRIVATE zorvane_core)
zorvane_add_test(tst_exam_crash SOURCES exam/tst_exam_crash.cpp)
add_dependencies(tst_exam_crash exam_crash_driver)
target_compile_definitions(tst_exam_crash PRIVATE ZORVANE_CRASH_DRIVER="$<TARGET_FILE:exam_crash_driver>")
