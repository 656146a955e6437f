# Paper model and the catalogue's stores.
list(APPEND ZORVANE_SOURCES
    core/models/paper.cpp core/models/paper.h
    core/models/exam_info.cpp core/models/exam_info.h
    core/models/percent.h
    core/services/paper_cache_store.cpp core/services/paper_cache_store.h
    core/services/paper_download.cpp core/services/paper_download.h
    core/services/paper_asset_store.cpp core/services/paper_asset_store.h)
list(APPEND ZORVANE_QML_SOURCES
    core/models/paper_ref.h
    core/widgets/notices.cpp core/widgets/notices.h)
list(APPEND ZORVANE_QML_FILES
    core/widgets/ExamCard.qml
    core/widgets/NoticeHost.qml
    core/widgets/IconButton.qml)
