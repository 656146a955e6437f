# Start-up: fonts, the log file, one running copy.
list(APPEND ZORVANE_SOURCES
    core/app/app_setup.cpp core/app/app_setup.h
    core/app/log_file.cpp core/app/log_file.h
    core/app/single_instance.cpp core/app/single_instance.h)
