# The plug-ins, read from their declarations so that every folder builds the same
# list. The matte wipes are the entries of operator/wipes.def, in order:
#
#   FIELDFX_WIPES             every wipe's name (fly, swap1, ...)
#   FIELDFX_WIPES_COMPRESSED  those whose grid is a zlib stream (DECODED, PREFILLED)
#   FIELDFX_WIPES_PREFILLED   those drawn over a copy of input 0
#   FIELDFX_OPERATORS         every operator: the wipes, bouncer, pcube, film
#   FIELDFX_PLUGIN_<operator> its plug-in's name (fx2_fly, fx1_film)
#   FIELDFX_PLUGINS           every plug-in's name
set(FIELDFX_WIPE_TABLE ${PROJECT_SOURCE_DIR}/operator/wipes.def)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${FIELDFX_WIPE_TABLE})
file(STRINGS ${FIELDFX_WIPE_TABLE} fieldfx_wipe_lines REGEX "^WIPE\\(")

set(FIELDFX_WIPES)
set(FIELDFX_WIPES_COMPRESSED)
set(FIELDFX_WIPES_PREFILLED)
foreach(line ${fieldfx_wipe_lines})
  if(NOT line MATCHES "^WIPE\\(([a-z][a-z0-9]*), *(PLAIN|DECODED|PREFILLED),")
    message(FATAL_ERROR "operator/wipes.def: cannot read the entry '${line}'")
  endif()
  list(APPEND FIELDFX_WIPES ${CMAKE_MATCH_1})
  if(NOT CMAKE_MATCH_2 STREQUAL "PLAIN")
    list(APPEND FIELDFX_WIPES_COMPRESSED ${CMAKE_MATCH_1})
  endif()
  if(CMAKE_MATCH_2 STREQUAL "PREFILLED")
    list(APPEND FIELDFX_WIPES_PREFILLED ${CMAKE_MATCH_1})
  endif()
endforeach()

set(FIELDFX_OPERATORS ${FIELDFX_WIPES} bouncer pcube film)
set(FIELDFX_PLUGINS)
foreach(op ${FIELDFX_OPERATORS})
  if(op STREQUAL "film")
    set(FIELDFX_PLUGIN_${op} fx1_${op})
  else()
    set(FIELDFX_PLUGIN_${op} fx2_${op})
  endif()
  list(APPEND FIELDFX_PLUGINS ${FIELDFX_PLUGIN_${op}})
endforeach()
