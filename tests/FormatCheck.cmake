# Fails when a C++ file under src/, app/, tests/ or bench/ differs from what clang-format makes of
# it; the output names each file and line.
file(GLOB_RECURSE files RELATIVE ${ROOT}
     ${ROOT}/src/*.cpp ${ROOT}/src/*.h ${ROOT}/app/*.cpp ${ROOT}/app/*.h
     ${ROOT}/tests/*.cpp ${ROOT}/tests/*.h ${ROOT}/bench/*.cpp ${ROOT}/bench/*.h)
list(FILTER files EXCLUDE REGEX "node_modules|/corpus/")
execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror ${files}
                WORKING_DIRECTORY ${ROOT} RESULT_VARIABLE result ERROR_VARIABLE report)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Not formatted as .clang-format says (run clang-format -i on them):\n${report}")
endif()
list(LENGTH files count)
message(STATUS "${count} files formatted as .clang-format says")
