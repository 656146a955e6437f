# Routes and the screen stack.
list(APPEND ZORVANE_QML_SOURCES
    core/navigation/navigator.cpp core/navigation/navigator.h)
list(APPEND ZORVANE_SOURCES
    core/navigation/routes.cpp core/navigation/routes.h)
