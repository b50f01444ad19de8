# cmake -DSOURCE=folder -DTARGET=folder -P linkFolder.cmake
# Links every entry of SOURCE into TARGET, leaving entries TARGET has of its own.
file(MAKE_DIRECTORY ${TARGET})
file(GLOB entries RELATIVE ${SOURCE} ${SOURCE}/*)
foreach(entry ${entries})
  if(NOT EXISTS ${TARGET}/${entry} AND NOT IS_SYMLINK ${TARGET}/${entry})
    file(CREATE_LINK ${SOURCE}/${entry} ${TARGET}/${entry} SYMBOLIC)
  endif()
endforeach()
