# Pieces every screen may use: the question card, image tiles, the TeX view,
# buttons, notices and the pull-to-refresh header.
list(APPEND ZORVANE_QML_SOURCES
    core/widgets/question_card_state.cpp core/widgets/question_card_state.h
    core/widgets/image_tile_state.cpp core/widgets/image_tile_state.h
    core/widgets/brand_image.cpp core/widgets/brand_image.h
    core/widgets/keyboard_focus.cpp core/widgets/keyboard_focus.h
    core/widgets/latex_text.cpp core/widgets/latex_text.h
    core/widgets/dev_preview.cpp core/widgets/dev_preview.h
    core/widgets/notices.cpp core/widgets/notices.h
    core/widgets/load_status.h)
list(APPEND ZORVANE_SOURCES
    core/widgets/request_scope.h)
list(APPEND ZORVANE_QML_FILES
    core/widgets/AfterFirstFrame.qml
    core/widgets/LazyPopup.qml
    core/widgets/GradientBand.qml
    core/widgets/LogoWatermark.qml
    core/widgets/FocusRing.qml
    core/widgets/PlaceholderPage.qml
    core/widgets/ExamCard.qml
    core/widgets/NoticeHost.qml
    core/widgets/LoadStatusView.qml
    core/widgets/IconButton.qml
    core/widgets/BrandButton.qml
    core/widgets/PullToRefresh.qml
    core/widgets/QuestionCard.qml
    core/widgets/WindowsQuestionCard.qml
    core/widgets/WindowsImageTile.qml
    core/widgets/OptionRow.qml
    core/widgets/CardActionButton.qml
    core/widgets/LatexView.qml
    core/widgets/CardPreview.qml)
