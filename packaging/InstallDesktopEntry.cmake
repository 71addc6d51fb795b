# Runs at install time, so that Exec names the executable under the prefix actually installed to
# (cmake --install --prefix may differ from the prefix the build was configured with).
# Expects DESKTOP_IN, DESKTOP_OUT, EXEC_DIR and APPS_DIR; the last two are relative to the prefix.
set(QUILLORY_EXEC "${CMAKE_INSTALL_PREFIX}/${EXEC_DIR}/quillory")
# A desktop entry's Exec splits at blanks unless the program's path is quoted.
if(QUILLORY_EXEC MATCHES "[ \t\"'\\\\$`]")
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" QUILLORY_EXEC "${QUILLORY_EXEC}")
    set(QUILLORY_EXEC "\"${QUILLORY_EXEC}\"")
endif()
configure_file("${DESKTOP_IN}" "${DESKTOP_OUT}" @ONLY)
file(INSTALL "${DESKTOP_OUT}" DESTINATION "${CMAKE_INSTALL_PREFIX}/${APPS_DIR}")
