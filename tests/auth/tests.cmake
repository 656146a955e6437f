zorvane_add_test(tst_attempt_history SOURCES auth/tst_attempt_history.cpp)
zorvane_add_test(tst_auth_flow SOURCES auth/tst_auth_flow.cpp)
zorvane_add_test(tst_auth_service SOURCES auth/tst_auth_service.cpp)
target_link_libraries(tst_auth_service PRIVATE zorvane_service_lib)
target_compile_definitions(tst_auth_service PRIVATE
    ZORVANE_SERVICE_EXE="$<TARGET_FILE:zorvane-service>")
add_dependencies(tst_auth_service zorvane-service)
zorvane_add_test(tst_auth_ui QML SOURCES auth/tst_auth_ui.cpp)
zorvane_add_test(tst_session_end QML SOURCES auth/tst_session_end.cpp)
