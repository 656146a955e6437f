zorvane_add_test(tst_paper_model SOURCES catalogue/tst_paper_model.cpp)
zorvane_add_test(tst_catalogue SOURCES catalogue/tst_catalogue.cpp)
zorvane_add_test(tst_catalogue_screens SOURCES catalogue/tst_catalogue_screens.cpp)
if(TARGET zorvane-service)
    zorvane_add_test(tst_catalogue_e2e SERVICE SOURCES catalogue/tst_catalogue_e2e.cpp)
endif()
zorvane_add_test(tst_catalogue_ui QML SOURCES catalogue/tst_catalogue_ui.cpp)
if(TARGET zorvane-service)
    # The whole demo catalogue through the service's loader, the app's paper model and the typesetter.
    zorvane_add_test(tst_catalogue_content SERVICE SOURCES catalogue/tst_catalogue_content.cpp)
endif()
if(TARGET tst_catalogue_content)
    # Every formula of the catalogue, typeset cold under the sanitizers.
    set_tests_properties(tst_catalogue_content PROPERTIES TIMEOUT 900)
endif()
if(TARGET zorvane-service)
    # Every control of the Practice tab, pressed on the shown window.
    zorvane_add_test(tst_practice_hub_controls SERVICE QML SOURCES catalogue/tst_practice_hub_controls.cpp)
endif()
