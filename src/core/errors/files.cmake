# The failures the app raises and the text a screen shows for each, and the
# log categories every area writes through.
list(APPEND ZORVANE_BASE_SOURCES
    core/errors/errors.cpp core/errors/errors.h
    core/errors/log.cpp core/errors/log.h)
