# Fuzz targets. Each builds with the bounded mutation driver here and runs for
# ZORVANE_FUZZ_SECONDS from its seeds under the sanitizers. The targets define
# the libFuzzer entry point, so they also build with clang's -fsanitize=fuzzer.
set(ZORVANE_FUZZ_SECONDS 30 CACHE STRING "How long each fuzz target runs as a test")
function(zorvane_add_fuzz name)
    cmake_parse_arguments(ARG "" "" "SEEDS" ${ARGN})
    add_executable(${name} fuzz/${name}.cpp fuzz/mutation_driver.cpp fuzz/fuzz_target.h)
    target_link_libraries(${name} PRIVATE zorvane_base)
    add_test(NAME ${name} COMMAND ${name} --seconds ${ZORVANE_FUZZ_SECONDS} --seed 20261216 ${ARG_SEEDS})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:suppressions=${CMAKE_CURRENT_SOURCE_DIR}/support/asan.supp;LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/support/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
        TIMEOUT 300)
endfunction()

set(fuzz_seeds ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/seeds)
zorvane_add_fuzz(fuzz_paper SEEDS ${ZORVANE_CONTENT_DIR}/papers)
zorvane_add_fuzz(fuzz_mixed_text SEEDS ${ZORVANE_CONTENT_DIR}/papers)
zorvane_add_fuzz(fuzz_saved_exam SEEDS ${fuzz_seeds}/saved_exam.json)
zorvane_add_fuzz(fuzz_history SEEDS ${fuzz_seeds}/attempt_rows.json)
zorvane_add_fuzz(fuzz_catalogue_answers SEEDS ${fuzz_seeds}/subjects.json ${ZORVANE_CONTENT_DIR}/papers)
