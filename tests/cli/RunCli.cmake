# Runs quillory-cli on a fresh copy of a program directory and checks what it prints.
#   CLI         the quillory-cli executable
#   SAMPLE      folder copied as the program directory (empty: an empty one)
#   WORK        scratch folder
#   ARGS        the command's arguments (a list)
#   EXPECT_OUT  file holding the exact standard output expected (optional)
#   EXPECT_ERR  exact standard error expected (optional)
#   EXPECT_RC   the exit code expected
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/prog")
if(SAMPLE)
    file(COPY "${SAMPLE}/" DESTINATION "${WORK}/prog")
endif()
file(GLOB_RECURSE before RELATIVE "${WORK}/prog" "${WORK}/prog/*")

execute_process(COMMAND "${CLI}" --program-dir "${WORK}/prog" ${ARGS}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)

if(NOT rc STREQUAL EXPECT_RC)
    message(FATAL_ERROR "exit code ${rc}, expected ${EXPECT_RC}; stderr: ${err}")
endif()
if(DEFINED EXPECT_OUT)
    file(READ "${EXPECT_OUT}" expected)
    if(NOT out STREQUAL expected)
        file(WRITE "${WORK}/actual.txt" "${out}")
        message(FATAL_ERROR "output differs from ${EXPECT_OUT}; see ${WORK}/actual.txt")
    endif()
endif()
if(DEFINED EXPECT_ERR AND NOT err STREQUAL "${EXPECT_ERR}\n")
    message(FATAL_ERROR "stderr was '${err}', expected '${EXPECT_ERR}'")
endif()
# The command only reads: the program directory holds exactly what it held before.
file(GLOB_RECURSE after RELATIVE "${WORK}/prog" "${WORK}/prog/*")
if(NOT before STREQUAL after)
    message(FATAL_ERROR "files changed: before '${before}', after '${after}'")
endif()
