# Papers, exam bodies, mastery reports and study plan entries as the app holds them.
list(APPEND ZORVANE_BASE_SOURCES
    core/models/paper.cpp core/models/paper.h
    core/models/exam_info.cpp core/models/exam_info.h
    core/models/mastery_report.cpp core/models/mastery_report.h
    core/models/answers.h
    core/models/answer_sheet.cpp core/models/answer_sheet.h
    core/models/percent.h
    core/models/study_plan_item.h
    core/models/view_values.cpp core/models/view_values.h)
# A paper as QML passes it between screens.
list(APPEND ZORVANE_QML_SOURCES
    core/models/paper_ref.h)
