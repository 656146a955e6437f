# Light, dark and system themes and the colour tokens.
list(APPEND ZORVANE_QML_SOURCES
    core/theme/theme_controller.cpp core/theme/theme_controller.h
    core/theme/zorvane_theme.cpp core/theme/zorvane_theme.h)
list(APPEND ZORVANE_SOURCES
    core/theme/category_colors.h)
