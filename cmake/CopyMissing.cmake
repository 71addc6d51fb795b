# Copies every file under SOURCE to the same place under DEST unless a file is already there.
file(GLOB_RECURSE files RELATIVE ${SOURCE} ${SOURCE}/*)
foreach(file IN LISTS files)
    if(NOT EXISTS "${DEST}/${file}")
        get_filename_component(dir "${DEST}/${file}" DIRECTORY)
        file(MAKE_DIRECTORY "${dir}")
        file(COPY "${SOURCE}/${file}" DESTINATION "${dir}")
    endif()
endforeach()
