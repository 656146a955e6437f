# Fuzz targets. Each runs for ZORVANE_FUZZ_SECONDS from its seeds under the
# sanitizers. By default they build with the bounded mutation driver here, under
# any compiler; with ZORVANE_LIBFUZZER (clang, see scripts/fuzz) the same files
# build with libFuzzer, which steers its mutations by the code they reach and
# keeps what it finds in a corpus folder in the build tree.
# Ten seconds keeps the suite quick; scripts/fuzz runs them for as long as asked.
set(ZORVANE_FUZZ_SECONDS 10 CACHE STRING "How long each fuzz target runs as a test")
function(zorvane_add_fuzz name)
    cmake_parse_arguments(ARG "" "" "SEEDS" ${ARGN})
    if(ZORVANE_LIBFUZZER)
        add_executable(${name} fuzz/${name}.cpp fuzz/fuzz_target.h)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        # libFuzzer reads every folder given and writes only into the first;
        # single seed files come in through -seed_inputs.
        set(corpus ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
        file(MAKE_DIRECTORY ${corpus})
        set(dirs)
        set(files)
        foreach(seed IN LISTS ARG_SEEDS)
            if(IS_DIRECTORY ${seed})
                list(APPEND dirs ${seed})
            else()
                list(APPEND files ${seed})
            endif()
        endforeach()
        set(args -max_total_time=${ZORVANE_FUZZ_SECONDS} -rss_limit_mb=2048 -timeout=10 -print_final_stats=1)
        if(files)
            list(JOIN files "," joined)
            list(APPEND args -seed_inputs=${joined})
        endif()
        add_test(NAME ${name} COMMAND ${name} ${args} ${corpus} ${dirs})
    else()
        add_executable(${name} fuzz/${name}.cpp fuzz/mutation_driver.cpp fuzz/fuzz_target.h)
        add_test(NAME ${name} COMMAND ${name} --seconds ${ZORVANE_FUZZ_SECONDS} --seed 20261216 ${ARG_SEEDS})
    endif()
    target_link_libraries(${name} PRIVATE zorvane_base)
    set_tests_properties(${name} PROPERTIES
        LABELS fuzz
        ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:suppressions=${CMAKE_CURRENT_SOURCE_DIR}/support/asan.supp;LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/support/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
        TIMEOUT 300)
endfunction()

set(fuzz_seeds ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/seeds)
zorvane_add_fuzz(fuzz_paper SEEDS ${ZORVANE_CONTENT_DIR}/papers)
zorvane_add_fuzz(fuzz_mixed_text SEEDS ${ZORVANE_CONTENT_DIR}/papers)
zorvane_add_fuzz(fuzz_saved_exam SEEDS ${fuzz_seeds}/saved_exam.json)
zorvane_add_fuzz(fuzz_history SEEDS ${fuzz_seeds}/attempt_rows.json)
zorvane_add_fuzz(fuzz_catalogue_answers SEEDS ${fuzz_seeds}/subjects.json ${ZORVANE_CONTENT_DIR}/papers)
