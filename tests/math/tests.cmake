zorvane_add_test(tst_mixed_content SOURCES math/tst_mixed_content.cpp)
zorvane_add_test(tst_typesetter SOURCES math/tst_typesetter.cpp)
# It draws with librsvg, whose GLib headers clash with Qt's keyword macros.
set_source_files_properties(math/tst_typesetter.cpp PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
