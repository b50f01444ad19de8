# cmake -DSOURCE=folder -DTARGET=folder -P linkFolder.cmake
# Links every entry of SOURCE into TARGET, leaving entries TARGET has of its own;
# into a folder of TARGET's own that SOURCE has too, it links SOURCE's entries the
# same way (so that TARGET can add files inside one of SOURCE's folders).
function(link_folder source target)
  file(MAKE_DIRECTORY ${target})
  file(GLOB entries RELATIVE ${source} ${source}/*)
  foreach(entry ${entries})
    if(IS_SYMLINK ${target}/${entry})
      continue()
    elseif(NOT EXISTS ${target}/${entry})
      file(CREATE_LINK ${source}/${entry} ${target}/${entry} SYMBOLIC)
    elseif(IS_DIRECTORY ${target}/${entry} AND IS_DIRECTORY ${source}/${entry})
      link_folder(${source}/${entry} ${target}/${entry})
    endif()
  endforeach()
endfunction()
link_folder(${SOURCE} ${TARGET})
