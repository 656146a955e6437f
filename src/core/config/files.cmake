# Where the service is and the embedded demo service the app starts when none is configured.
list(APPEND ZORVANE_BASE_SOURCES
    core/config/app_config.cpp core/config/app_config.h
    core/config/command_line.cpp core/config/command_line.h
    core/config/embedded_service.cpp core/config/embedded_service.h)
