if(TARGET zorvane-service)
    zorvane_add_test(tst_settings_controls SERVICE QML SOURCES settings/tst_settings_controls.cpp)
endif()
