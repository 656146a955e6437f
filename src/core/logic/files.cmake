# Scoring by topic and the study plan built from it.
list(APPEND ZORVANE_BASE_SOURCES
    core/logic/topic_scores.cpp core/logic/topic_scores.h
    core/logic/study_plan_engine.cpp core/logic/study_plan_engine.h
    core/logic/question_times.cpp core/logic/question_times.h)
