# Results and learning: the result screen, the review with its explanations,
# the study plan, theory results, revision and the drill.
list(APPEND ZORVANE_SOURCES
    features/results/prime_assets.cpp features/results/prime_assets.h)
list(APPEND ZORVANE_QML_SOURCES
    features/results/study_plan_screen_state.cpp features/results/study_plan_screen_state.h
    features/results/topic_deep_dive.cpp features/results/topic_deep_dive.h
    features/results/exam_result_screen_state.cpp features/results/exam_result_screen_state.h
    features/results/exam_review_screen_state.cpp features/results/exam_review_screen_state.h
    features/results/ai_explanation_panel_state.cpp features/results/ai_explanation_panel_state.h
    features/results/theory_result_screen_state.cpp features/results/theory_result_screen_state.h
    features/results/theory_model_answers_screen_state.cpp features/results/theory_model_answers_screen_state.h
    features/results/revision_loader_screen_state.cpp features/results/revision_loader_screen_state.h
    features/results/weak_topic_drill_screen_state.cpp features/results/weak_topic_drill_screen_state.h)
list(APPEND ZORVANE_QML_FILES
    features/results/ResultsHeader.qml
    features/results/ScoreRing.qml
    features/results/StudyPlanScreen.qml
    features/results/TopicDeepDiveSection.qml
    features/results/ExamResultScreen.qml
    features/results/ExamReviewScreen.qml
    features/results/AiExplanationPanel.qml
    features/results/TheoryResultScreen.qml
    features/results/TheoryModelAnswersScreen.qml
    features/results/RevisionLoaderScreen.qml
    features/results/WeakTopicDrillScreen.qml)
