# Who is signed in, and the submissions that wait for the service on their behalf.
list(APPEND ZORVANE_BASE_SOURCES
    core/session/app_session.cpp core/session/app_session.h
    core/session/submission_outbox.cpp core/session/submission_outbox.h)
