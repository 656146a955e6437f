# Strict JSON reading and the ordered map the app keeps answers in.
list(APPEND ZORVANE_BASE_SOURCES
    core/json/json_text.cpp core/json/json_text.h core/json/ordered_map.h)
