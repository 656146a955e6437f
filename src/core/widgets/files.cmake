# The question card, its image tiles and the TeX text view.
list(APPEND ZORVANE_QML_SOURCES
    core/widgets/question_card_state.cpp core/widgets/question_card_state.h
    core/widgets/image_tile_state.cpp core/widgets/image_tile_state.h
    core/widgets/latex_text.cpp core/widgets/latex_text.h
    core/widgets/dev_preview.cpp core/widgets/dev_preview.h)
list(APPEND ZORVANE_QML_FILES
    core/widgets/QuestionCard.qml
    core/widgets/WindowsQuestionCard.qml
    core/widgets/WindowsImageTile.qml
    core/widgets/OptionRow.qml
    core/widgets/CardActionButton.qml
    core/widgets/LatexView.qml
    core/widgets/CardPreview.qml)
