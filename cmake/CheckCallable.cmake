# cmake -DOBJECT=o -DARCHIVE=a -DNM=nm -DPLUGIN=name -DSOURCES=list -DCALLABLE=def -P this
cmake_minimum_required(VERSION 3.25)
# The operator object OBJECT (linked from the units' archive ARCHIVE) may leave
# undefined only the functions of the shell's list (shell/callable.def). Any other
# fails the build here, before the object is converted, naming the unit that calls
# it, the function and the list; the object is removed so that the next build
# checks again.
file(STRINGS ${CALLABLE} lines REGEX "^CALLABLE\\(")
# loggerMessageString reaches a stub of the shell's; the converter resolves the
# GOT of zlib's position-independent code itself.
set(allowed loggerMessageString)
set(resolved _GLOBAL_OFFSET_TABLE_)
foreach(line ${lines})
  string(REGEX REPLACE "^CALLABLE\\(([A-Za-z0-9_]+)\\).*" "\\1" function "${line}")
  list(APPEND allowed ${function})
endforeach()
list(JOIN allowed ", " allowed_text)

execute_process(COMMAND ${NM} -u ${OBJECT} OUTPUT_VARIABLE undefined RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${PLUGIN}: cannot list the operator object's symbols (${NM})")
endif()
string(REGEX MATCHALL "U [A-Za-z0-9_.$@]+" undefined "${undefined}")
execute_process(COMMAND ${NM} -A -u ${ARCHIVE} OUTPUT_VARIABLE callers)
set(bad 0)
foreach(entry ${undefined})
  string(SUBSTRING "${entry}" 2 -1 function)
  if(function IN_LIST allowed OR function IN_LIST resolved)
    continue()
  endif()
  # The units that call it: archive members "<unit>.cpp.o" that leave it undefined.
  string(REGEX MATCHALL "[^:\n/]+\\.o:[ \t]+U ${function}\n" found "${callers}\n")
  set(units)
  foreach(f ${found})
    string(REGEX REPLACE "\\.o:.*" "" member "${f}")
    set(unit ${member})
    foreach(source ${SOURCES})
      get_filename_component(base ${source} NAME)
      if(base STREQUAL member)
        file(RELATIVE_PATH unit ${CMAKE_CURRENT_LIST_DIR}/.. ${source})
      endif()
    endforeach()
    list(APPEND units ${unit})
  endforeach()
  list(REMOVE_DUPLICATES units)
  list(JOIN units ", " units)
  message(SEND_ERROR "${units}: calls ${function}, which the shell does not give an operator "
                     "(${PLUGIN}); an operator may call only ${allowed_text} (shell/callable.def)")
  set(bad 1)
endforeach()
if(bad)
  file(REMOVE ${OBJECT})
  message(FATAL_ERROR "${PLUGIN}: its operator calls functions outside the shell's list")
endif()
