# Position-independent native flavours of the dual libraries, for linking the
# picture code into native shared objects (the frei0r plug-ins).
#
# fieldfx_shared_flavour(SUFFIX suffix [OPTIONS compile-and-link options...] LIBS names...)
#
# Makes NAME_<suffix> for every dual library NAME: its sources (those of NAME_release,
# the unsanitized -O2 native flavour), compiled -O2 with -fPIC and OPTIONS (passed
# to the compiler and the linker, e.g. a sanitizer), linked to its dependencies'
# NAME_<suffix> flavours. Every dependency must be listed too. Nothing is made
# twice, so callers may name a library again.
function(fieldfx_shared_flavour)
  cmake_parse_arguments(ARG "" "SUFFIX" "OPTIONS;LIBS" ${ARGN})
  foreach(name ${ARG_LIBS})
    set(flavour ${name}_${ARG_SUFFIX})
    if(TARGET ${flavour})
      continue()
    endif()
    get_target_property(sources ${name}_release SOURCES)
    get_target_property(source_dir ${name}_release SOURCE_DIR)
    set(absolute)
    foreach(source ${sources})
      if(NOT IS_ABSOLUTE ${source})
        set(source ${source_dir}/${source})
      endif()
      list(APPEND absolute ${source})
    endforeach()
    add_library(${flavour} STATIC ${absolute})
    fieldfx_native(${flavour})
    target_compile_options(${flavour} PRIVATE -O2 ${ARG_OPTIONS})
    target_link_options(${flavour} INTERFACE ${ARG_OPTIONS})
    set_target_properties(${flavour} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    get_target_property(includes ${name}_release INCLUDE_DIRECTORIES)
    target_include_directories(${flavour} PUBLIC ${includes})
    get_target_property(deps ${name}_release INTERFACE_LINK_LIBRARIES)
    foreach(dep ${deps})
      if(dep MATCHES "^(.*)_release$")
        target_link_libraries(${flavour} PUBLIC ${CMAKE_MATCH_1}_${ARG_SUFFIX})
      elseif(dep)
        # An imported target (ZLIB::ZLIB) is seen only below the folder that found
        # it: find its package here too.
        if(dep MATCHES "^([^:]+)::" AND NOT TARGET ${dep})
          find_package(${CMAKE_MATCH_1} REQUIRED)
        endif()
        target_link_libraries(${flavour} PUBLIC ${dep})
      endif()
    endforeach()
    get_target_property(order ${name}_release MANUALLY_ADDED_DEPENDENCIES)
    if(order)
      add_dependencies(${flavour} ${order})  # generated sources are made first
    endif()
  endforeach()
endfunction()
