# The failures the app raises and the text a screen shows for each.
list(APPEND ZORVANE_BASE_SOURCES
    core/errors/errors.cpp core/errors/errors.h)
