# The service client, the device's stores, and opening links outside the app.
list(APPEND ZORVANE_BASE_SOURCES
    core/services/api_service.cpp core/services/api_service.h
    core/services/auth_api.cpp
    core/services/catalogue_api.cpp core/services/cached_fetch.h
    core/services/catalogue_answers.cpp core/services/catalogue_answers.h
    core/services/attempt_api.cpp
    core/services/analytics_api.cpp
    core/services/results_api.cpp
    core/services/service_link.cpp core/services/service_link.h
    core/services/preferences.cpp core/services/preferences.h
    core/services/token_store.cpp core/services/token_store.h
    core/services/exam_state_store.cpp core/services/exam_state_store.h
    core/services/attempt_history_store.cpp core/services/attempt_history_store.h
    core/services/paper_cache_store.cpp core/services/paper_cache_store.h
    core/services/paper_download.cpp core/services/paper_download.h
    core/services/paper_asset_store.cpp core/services/paper_asset_store.h
    core/services/paper_image_store.cpp core/services/paper_image_store.h
    core/services/url_opener.cpp core/services/url_opener.h)
