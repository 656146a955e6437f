zorvane_add_test(tst_mock_screens SOURCES mock/tst_mock_screens.cpp)
zorvane_add_test(tst_mock_setup SOURCES mock/tst_mock_setup.cpp)
zorvane_add_test(tst_mock_session SOURCES mock/tst_mock_session.cpp)
if(TARGET zorvane-service)
    # The real interface against the stand-in service, through to the mock report.
    zorvane_add_test(tst_mock_e2e SERVICE QML SOURCES mock/tst_mock_e2e.cpp)
    # A cut mock and a revision: the device, the service, a fresh sign-in and mastery agree.
    zorvane_add_test(tst_sitting_scores_e2e SERVICE QML SOURCES mock/tst_sitting_scores_e2e.cpp)
    # Every control of the mock screens, pressed on the shown window.
    zorvane_add_test(tst_mock_controls SERVICE QML SOURCES mock/tst_mock_controls.cpp)
endif()

# A mock killed at random instants and resumed until its report: the driver is
# the student, tst_mock_crash the one who pulls the plug.
qt_add_executable(mock_crash_driver mock/mock_crash_driver.cpp)
target_link_libraries(mock_crash_driver PRIVATE zorvane_core)
if(TARGET zorvane-service)
    zorvane_add_test(tst_mock_crash SERVICE SOURCES mock/tst_mock_crash.cpp)
    add_dependencies(tst_mock_crash mock_crash_driver)
    target_compile_definitions(tst_mock_crash PRIVATE ZORVANE_MOCK_DRIVER="$<TARGET_FILE:mock_crash_driver>")
endif()
