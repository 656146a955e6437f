zorvane_add_test(tst_mixed_content SOURCES math/tst_mixed_content.cpp)
zorvane_add_test(tst_typesetter SOURCES math/tst_typesetter.cpp)
