# Places the files under SOURCE into DEST. The program's own files (the help file and the page
# images) are brought up to date every time; the sample data (the config file and the links
# files) is copied only where nothing is there yet, so a user's links files are never replaced.
file(GLOB_RECURSE files RELATIVE ${SOURCE} ${SOURCE}/*)
foreach(file IN LISTS files)
    set(target "${DEST}/${file}")
    if(file MATCHES "^(Gfx/|Quillory\\.hlp$)")
        get_filename_component(dir "${target}" DIRECTORY)
        file(MAKE_DIRECTORY "${dir}")
        file(COPY_FILE "${SOURCE}/${file}" "${target}" ONLY_IF_DIFFERENT)
    elseif(NOT EXISTS "${target}")
        get_filename_component(dir "${target}" DIRECTORY)
        file(MAKE_DIRECTORY "${dir}")
        file(COPY "${SOURCE}/${file}" DESTINATION "${dir}")
    endif()
endforeach()
