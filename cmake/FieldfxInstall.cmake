# What `cmake --install <build> --prefix P` puts where:
#
#   P/lib/frei0r-1/fieldfx_<name>.so   the frei0r plug-ins (x86-64), where frei0r
#                                      hosts look for them
#   P/bin/fxhost, P/bin/fxhost-i386    the host program (native) and its i386 renderer
#   P/lib32/libhostcore.so, libhostimage.so
#                                      the host libraries (i386 libraries go to
#                                      lib32 on Debian's multilib systems)
#   P/lib32/fieldfx/<plug-in>.so       the i386 plug-ins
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

foreach(plugin ${FIELDFX_PLUGINS})
  if(TARGET ${plugin})
    set_target_properties(${plugin} PROPERTIES INSTALL_RPATH "$ORIGIN/..")
    install(TARGETS ${plugin} LIBRARY DESTINATION ${FIELDFX_I386_PLUGINDIR})
  endif()
endforeach()

foreach(lib hostcore hostimage)
  if(TARGET ${lib})
    set_target_properties(${lib} PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${lib} LIBRARY DESTINATION ${FIELDFX_I386_LIBDIR})
  endif()
endforeach()

if(TARGET fxhost)
  set_target_properties(fxhost PROPERTIES INSTALL_RPATH "$ORIGIN/../${FIELDFX_I386_LIBDIR}")
  install(TARGETS fxhost RUNTIME DESTINATION bin)
  install(TARGETS fxhost_front fxhost_native RUNTIME DESTINATION bin)
endif()

foreach(entry ${FIELDFX_FREI0R_PLUGINS})
  string(REGEX REPLACE "\\|.*" "" name "${entry}")
  if(TARGET fieldfx_${name})
    install(TARGETS fieldfx_${name} LIBRARY DESTINATION lib/frei0r-1)
  endif()
endforeach()

# The editors' descriptions go with the MLT module they describe: without it they
# would hide the frei0r plug-ins and offer nothing in their place.
if(TARGET editor_descriptions AND TARGET mltfieldfx)
  install(DIRECTORY ${FIELDFX_EDITORS_SHARE}/kdenlive ${FIELDFX_EDITORS_SHARE}/shotcut
          DESTINATION share)
endif()

install(FILES ${FIELDFX_MATTE_PICTURES} DESTINATION share/fieldfx/mattes)
