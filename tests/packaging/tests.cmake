# The installed tree: what `cmake --install` and so the Debian package put on a machine.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME install_tree
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/check_install.py
        --cmake ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR}
        --content ${ZORVANE_CONTENT_DIR} --version ${PROJECT_VERSION})
set_tests_properties(install_tree PROPERTIES
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:suppressions=${CMAKE_CURRENT_LIST_DIR}/../support/asan.supp;LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/../support/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    TIMEOUT 300)
