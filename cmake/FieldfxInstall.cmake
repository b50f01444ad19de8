# What `cmake --install <build> --prefix P` puts where, and the main job's build
# list (the target `deliverables`, which tools/main.sh builds): one list, made here
# from the registry's lists (cmake/FieldfxPlugins.cmake). Every install rule names
# the target that makes what it installs, and that target is a deliverable, so a
# build of `deliverables` alone is always enough to install.
#
#   P/lib/frei0r-1/fieldfx_<name>.so   the frei0r plug-ins (x86-64), where frei0r
#                                      hosts look for them, one for every operator the
#                                      native hosts carry
#   P/bin/fxhost, P/bin/fxhost-i386    the host program (native) and its i386 renderer
#   P/lib32/libhostcore.so, libhostimage.so
#                                      the host libraries (i386 libraries go to
#                                      lib32 on Debian's multilib systems)
#   P/lib32/fieldfx/<plug-in>.so       the i386 plug-ins
#   P/<MLT's module folder>/libmltfieldfx.so, P/<MLT's data folder>/fieldfx/*.yml
#                                      the MLT module and its services' metadata
#   P/<MLT's data folder>/presets/consumer/avformat/lossless/Fieldfx-*
#                                      the render presets for interlaced delivery
#                                      (editors/renderPresets.cmake)
#   P/share/kdenlive/transitions/, P/share/kdenlive/effects/
#                                      Kdenlive's descriptions of the MLT module's
#                                      services (and the frei0r twins, hidden)
#   P/share/shotcut/qml/filters/fieldfx_<name>/
#                                      Shotcut's filter UI for every effect
#   P/share/fieldfx/mattes/<wipe>.png  the built-in wipes' grids as 16-bit grey
#                                      pictures, to make new mattes from
#
# Included after every folder, so that all targets exist. The installed i386
# programs and libraries find each other through $ORIGIN.
set(FIELDFX_I386_LIBDIR lib32)
set(FIELDFX_I386_PLUGINDIR ${FIELDFX_I386_LIBDIR}/fieldfx)

# fieldfx_deliver(target DESTINATION dir [RPATH rpath] [FILES|DIRECTORY|PROGRAMS paths...])
# Installs target (or, with FILES, DIRECTORY or PROGRAMS, those paths, which target
# writes) into dir and lists target among the deliverables. Nothing when the target
# is not built here (a host whose headers are missing).
set(FIELDFX_DELIVERABLES)
function(fieldfx_deliver target)
  cmake_parse_arguments(ARG "" "DESTINATION;RPATH" "FILES;DIRECTORY;PROGRAMS" ${ARGN})
  if(NOT TARGET ${target})
    return()
  endif()
  if(ARG_FILES)
    install(FILES ${ARG_FILES} DESTINATION ${ARG_DESTINATION})
  elseif(ARG_DIRECTORY)
    install(DIRECTORY ${ARG_DIRECTORY} DESTINATION ${ARG_DESTINATION})
  elseif(ARG_PROGRAMS)
    install(PROGRAMS ${ARG_PROGRAMS} DESTINATION ${ARG_DESTINATION})
  else()
    if(DEFINED ARG_RPATH)
      set_target_properties(${target} PROPERTIES INSTALL_RPATH "${ARG_RPATH}")
    endif()
    install(TARGETS ${target} DESTINATION ${ARG_DESTINATION})
  endif()
  set(list ${FIELDFX_DELIVERABLES})
  list(APPEND list ${target})
  list(REMOVE_DUPLICATES list)
  set(FIELDFX_DELIVERABLES ${list} PARENT_SCOPE)
endfunction()

# The i386 plug-ins and what they and fxhost need.
foreach(op ${FIELDFX_OPERATORS})
  fieldfx_deliver(${FIELDFX_PLUGIN_${op}} DESTINATION ${FIELDFX_I386_PLUGINDIR} RPATH "$ORIGIN/..")
endforeach()
foreach(lib hostcore hostimage)
  fieldfx_deliver(${lib} DESTINATION ${FIELDFX_I386_LIBDIR} RPATH "$ORIGIN")
endforeach()
fieldfx_deliver(fxhost_i386 DESTINATION bin RPATH "$ORIGIN/../${FIELDFX_I386_LIBDIR}")
fieldfx_deliver(fxhost DESTINATION bin)
fieldfx_deliver(fxhost_native DESTINATION bin)

# The native hosts: a frei0r plug-in for every operator they carry, the MLT module
# with its metadata and the interlaced render presets.
foreach(op ${FIELDFX_NATIVE_OPERATORS})
  fieldfx_deliver(fieldfx_${op} DESTINATION lib/frei0r-1)
endforeach()
fieldfx_deliver(mltfieldfx DESTINATION ${FIELDFX_MLT_MODULE_DESTINATION})
fieldfx_deliver(mltfieldfx DESTINATION ${FIELDFX_MLT_METADATA_DESTINATION}
                FILES ${FIELDFX_MLT_METADATA_FILES})
fieldfx_deliver(mltfieldfx DESTINATION ${FIELDFX_MLT_DATA_DESTINATION}/presets/consumer/avformat/lossless
                FILES ${FIELDFX_RENDER_PRESETS})

# The editors' descriptions go with the MLT module they describe: without it they
# would hide the frei0r plug-ins and offer nothing in their place.
if(TARGET mltfieldfx)
  fieldfx_deliver(editor_descriptions DESTINATION share
                  DIRECTORY ${FIELDFX_EDITORS_SHARE}/kdenlive ${FIELDFX_EDITORS_SHARE}/shotcut)
endif()

fieldfx_deliver(matte_patterns_generated DESTINATION share/fieldfx/mattes
                FILES ${FIELDFX_MATTE_PICTURES})

# What the main job (tools/main.sh) builds and runs: everything installed above
# (never the tests and benchmarks).
add_custom_target(deliverables)
add_dependencies(deliverables ${FIELDFX_DELIVERABLES})
