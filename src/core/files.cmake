list(APPEND ZORVANE_SOURCES
    core/json/json_text.cpp core/json/json_text.h core/json/ordered_map.h
    core/config/app_config.cpp core/config/app_config.h
    core/config/embedded_service.cpp core/config/embedded_service.h
    core/services/api_exception.cpp core/services/api_exception.h
    core/services/api_service.cpp core/services/api_service.h
    core/services/service_link.cpp core/services/service_link.h
    core/services/paper_image_store.cpp core/services/paper_image_store.h
    core/services/preferences.cpp core/services/preferences.h
    core/services/token_store.cpp core/services/token_store.h
    core/services/attempt_api.cpp
    core/services/exam_state_store.cpp core/services/exam_state_store.h
    core/services/submission_outbox.cpp core/services/submission_outbox.h
    core/session/app_session.cpp core/session/app_session.h
    core/app/app_setup.cpp core/app/app_setup.h
    core/app/log_file.cpp core/app/log_file.h
    core/app/single_instance.cpp core/app/single_instance.h
    core/math/mixed_content.cpp core/math/mixed_content.h
    core/math/typesetter.cpp core/math/typesetter.h
    core/math/svg_render.cpp core/math/svg_render.h
    core/math/paper_preparer.cpp core/math/paper_preparer.h)
list(APPEND ZORVANE_QML_SOURCES
    core/theme/theme_controller.cpp core/theme/theme_controller.h
    core/theme/zorvane_theme.cpp core/theme/zorvane_theme.h
    core/navigation/navigator.cpp core/navigation/navigator.h
    core/math/mixed_text_view.cpp core/math/mixed_text_view.h)
list(APPEND ZORVANE_QML_FILES
    core/widgets/GradientBand.qml
    core/widgets/PlaceholderPage.qml)
