# Strict JSON reading, the ordered map the app keeps answers in, and JSON as QML values.
list(APPEND ZORVANE_BASE_SOURCES
    core/json/json_text.cpp core/json/json_text.h core/json/ordered_map.h
    core/json/json_variant.cpp core/json/json_variant.h)
