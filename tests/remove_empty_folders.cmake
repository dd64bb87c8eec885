# cmake -DDIR=<folder> -P remove_empty_folders.cmake
# Removes the empty folders under DIR (DIR itself stays, as the tests expect it). Files are
# never touched: a folder that still holds one stays, with its parents.
if(NOT IS_DIRECTORY "${DIR}")
  return()
endif()
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${DIR}/*")
# A child's path sorts after its parent's, so the descending order empties children first.
list(SORT entries ORDER DESCENDING)
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
    file(GLOB children LIST_DIRECTORIES true "${entry}/*" "${entry}/.*")
    if(NOT children)
      file(REMOVE_RECURSE "${entry}")
    endif()
  endif()
endforeach()
