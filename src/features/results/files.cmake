# Results and learning: the result screen, the review with its explanations,
# the study plan, theory results, revision and the drill.
list(APPEND ZORVANE_QML_SOURCES
    features/results/study_plan_screen_state.cpp features/results/study_plan_screen_state.h
    features/results/exam_result_screen_state.cpp features/results/exam_result_screen_state.h
    features/results/review_states.cpp features/results/review_states.h
    features/results/theory_states.cpp features/results/theory_states.h)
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
