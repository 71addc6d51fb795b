# Runs one fuzz target for SECONDS from its seeds, with a fresh working corpus, and prints how
# many inputs it tried. Any crash, leak, timeout or sanitizer report fails the test with the
# fuzzer's output.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus ${WORK}/artifacts)
execute_process(
    COMMAND ${FUZZER} -max_total_time=${SECONDS} -max_len=${MAX_LEN} -rss_limit_mb=2048
            -timeout=10 -print_final_stats=1 -artifact_prefix=${WORK}/artifacts/
            ${WORK}/corpus ${SEEDS}
    WORKING_DIRECTORY ${WORK}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)

file(GLOB artifacts ${WORK}/artifacts/*)
string(REGEX MATCH "stat::number_of_executed_units: *([0-9]+)" runs "${output}")
set(runs ${CMAKE_MATCH_1})
if(NOT result EQUAL 0 OR artifacts OR NOT runs OR output MATCHES "runtime error|Sanitizer")
    string(LENGTH "${output}" length)
    if(length GREATER 20000)
        math(EXPR from "${length} - 20000")
        string(SUBSTRING "${output}" ${from} -1 output)
    endif()
    message(FATAL_ERROR "fuzz target ${NAME} failed (exit ${result}; kept: ${artifacts})\n${output}")
endif()
file(GLOB seeds ${SEEDS}/*)
list(LENGTH seeds seedCount)
message("[figure] fuzz ${NAME}: ${runs} executions in ${SECONDS} s from ${seedCount} seeds, clean")
