# Removes the files listed in an install manifest:
#     cmake -DMANIFEST=FILE [-DDESTDIR=FOLDER] -P Uninstall.cmake
# CMake's manifest holds the paths under the prefix without DESTDIR; DESTDIR is put in front of
# each when given. Folders that the installation
# made for this program alone (share/mevrada, share/doc/mevrada) go too once they are empty;
# shared folders such as share/applications stay.
if(NOT EXISTS "${MANIFEST}")
    message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} does not exist (run make install first)")
endif()
file(STRINGS "${MANIFEST}" files)
set(own_folders)
foreach(file IN LISTS files)
    set(file "${DESTDIR}${file}")
    if(IS_SYMLINK "${file}" OR EXISTS "${file}")
        message(STATUS "Removing ${file}")
        file(REMOVE "${file}")
        if(EXISTS "${file}")
            message(FATAL_ERROR "Could not remove ${file}")
        endif()
    else()
        message(STATUS "Already gone: ${file}")
    endif()
    # The folders between the file and share/mevrada or share/doc/mevrada are the program's.
    if(file MATCHES "^(.*/share/(doc/)?mevrada)/")
        set(root "${CMAKE_MATCH_1}")
        cmake_path(GET file PARENT_PATH folder)
        while(NOT folder STREQUAL root)
            list(APPEND own_folders "${folder}")
            cmake_path(GET folder PARENT_PATH folder)
        endwhile()
        list(APPEND own_folders "${root}")
    endif()
endforeach()
# Deepest first, so that a folder is empty by the time its parent is looked at.
list(REMOVE_DUPLICATES own_folders)
list(SORT own_folders ORDER DESCENDING)
foreach(folder IN LISTS own_folders)
    file(GLOB left LIST_DIRECTORIES true "${folder}/*" "${folder}/.*")
    if(IS_DIRECTORY "${folder}" AND NOT left)
        file(REMOVE_RECURSE "${folder}")
    endif()
endforeach()
file(REMOVE "${MANIFEST}")
