list(APPEND ZORVANE_SOURCES
    features/mock/mock_models.cpp features/mock/mock_models.h)
list(APPEND ZORVANE_QML_SOURCES
    features/mock/post_utme_university_screen_state.cpp features/mock/post_utme_university_screen_state.h
    features/mock/mock_setup_state.cpp features/mock/mock_setup_state.h
    features/mock/utme_mock_setup_screen_state.cpp features/mock/utme_mock_setup_screen_state.h
    features/mock/post_utme_mock_setup_screen_state.cpp features/mock/post_utme_mock_setup_screen_state.h
    features/mock/paper_selection_sheet_state.cpp features/mock/paper_selection_sheet_state.h
    features/mock/utme_mock_session_screen_state.cpp features/mock/utme_mock_session_screen_state.h
    features/mock/utme_mock_summary_screen_state.cpp features/mock/utme_mock_summary_screen_state.h)
list(APPEND ZORVANE_QML_FILES
    features/mock/PostUtmeUniversityScreen.qml
    features/mock/MockSetupLayout.qml
    features/mock/PaperSelectionSheet.qml
    features/mock/UTMEMockSetupScreen.qml
    features/mock/PostUTMEMockSetupScreen.qml
    features/mock/UTMEMockSessionScreen.qml
    features/mock/UTMEMockSummaryScreen.qml)
