# TeX in question text: splitting, typesetting, drawing; the view lives with the interface.
list(APPEND ZORVANE_BASE_SOURCES
    core/math/mixed_content.cpp core/math/mixed_content.h
    core/math/typesetter.cpp core/math/typesetter.h
    core/math/svg_render.cpp core/math/svg_render.h
    core/math/paper_preparer.cpp core/math/paper_preparer.h)
list(APPEND ZORVANE_QML_SOURCES
    core/math/mixed_text_view.cpp core/math/mixed_text_view.h)
