# Who is signed in, the submissions that wait for the service on their behalf,
# and the mock run each student has in progress.
list(APPEND ZORVANE_BASE_SOURCES
    core/session/app_session.cpp core/session/app_session.h
    core/session/mock_run_store.cpp core/session/mock_run_store.h
    core/session/submission_outbox.cpp core/session/submission_outbox.h)
