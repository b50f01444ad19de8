# The operator object pipeline and the plug-in libraries.
#
# fieldfx_plugin(NAME UNITS dual-libraries... [ZLIB] [OUTPUT_DIRECTORY dir]
#                [SHELL_SOURCES sources...] [EXPORTS version-script])
#
# Compiles the sources of the named dual libraries (their i386 flavour's SOURCES,
# relative to its SOURCE_DIR, with its include directories) for i386 as
# self-contained operator code, links what the object's entry GetOperatorInfo
# needs of them into one ELF relocatable (with zlib's inflate side when ZLIB is
# given, and libgcc's helpers), converts that into an a.out OMAGIC object, embeds
# it with its binding table in a generated source, and builds the plug-in
# <dir>/NAME.so (default <build>/plugins) around it with the shell. Only the
# units that the entry reaches are linked in, one source file each. SHELL_SOURCES
# are compiled into the plug-in's shell library beside the shell, and EXPORTS
# replaces shell/exports.map to export what they define.

# Operator code: no PIC, no stack protector, no exceptions, RTTI, unwind tables or
# thread-safe statics (each would call outside the object), commons as data, and
# no library calls invented from loops.
set(FIELDFX_OPERATOR_FLAGS ${FIELDFX_I386_FLAGS} ${FIELDFX_WARNINGS} -O2 -g0
    -fno-pic -fno-pie -fno-stack-protector -fno-exceptions -fno-rtti
    -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-threadsafe-statics
    -fno-common -fno-tree-loop-distribute-patterns -fcf-protection=none)

if(EXISTS /usr/lib32/libz.a)
  set(FIELDFX_OPERATOR_ZLIB /usr/lib32/libz.a)
else()
  set(FIELDFX_OPERATOR_ZLIB "")
endif()
execute_process(COMMAND ${CMAKE_C_COMPILER} -m32 -print-libgcc-file-name
                OUTPUT_VARIABLE FIELDFX_LIBGCC_I386 OUTPUT_STRIP_TRAILING_WHITESPACE)
find_program(FIELDFX_LD ld REQUIRED)

# The variables above are set again by every include(); the two shared targets
# below are made once.
if(TARGET plugin_shell)
  return()
endif()

# Shared by all operator objects: __stack_chk_fail_local for zlib.
add_library(operator_object_support STATIC ${PROJECT_SOURCE_DIR}/shell/objectSupport.cpp)
target_compile_options(operator_object_support PRIVATE ${FIELDFX_OPERATOR_FLAGS})

# The shell, compiled once for every plug-in.
add_library(plugin_shell OBJECT
  ${PROJECT_SOURCE_DIR}/shell/binding.cpp
  ${PROJECT_SOURCE_DIR}/shell/boundFunctions.cpp
  ${PROJECT_SOURCE_DIR}/shell/entryPoints.cpp
  ${PROJECT_SOURCE_DIR}/shell/loader.cpp)
fieldfx_i386(plugin_shell)
set_target_properties(plugin_shell PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_compile_options(plugin_shell PRIVATE -fvisibility=hidden -fno-exceptions -fno-rtti)
target_include_directories(plugin_shell PRIVATE ${PROJECT_SOURCE_DIR})

function(fieldfx_plugin name)
  cmake_parse_arguments(ARG "ZLIB" "OUTPUT_DIRECTORY;EXPORTS" "UNITS;SHELL_SOURCES" ${ARGN})
  if(NOT ARG_OUTPUT_DIRECTORY)
    set(ARG_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/plugins)
  endif()
  if(NOT ARG_EXPORTS)
    set(ARG_EXPORTS ${PROJECT_SOURCE_DIR}/shell/exports.map)
  endif()
  set(sources)
  set(units ${name}_units)
  foreach(unit ${ARG_UNITS})
    if(NOT TARGET ${unit}_i386)
      message(FATAL_ERROR "fieldfx_plugin(${name}): no dual library ${unit}")
    endif()
    get_target_property(unit_sources ${unit}_i386 SOURCES)
    get_target_property(unit_dir ${unit}_i386 SOURCE_DIR)
    foreach(source ${unit_sources})
      if(NOT IS_ABSOLUTE ${source})
        set(source ${unit_dir}/${source})
      endif()
      list(APPEND sources ${source})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES sources)

  # The units as an archive, so that the link takes only the members it needs.
  add_library(${units} STATIC ${sources})
  target_compile_options(${units} PRIVATE ${FIELDFX_OPERATOR_FLAGS})
  foreach(unit ${ARG_UNITS})
    target_include_directories(${units} PRIVATE
      $<TARGET_PROPERTY:${unit}_i386,INCLUDE_DIRECTORIES>)
    add_dependencies(${units} ${unit}_i386)  # generated sources are made first
  endforeach()

  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${name}.object)
  set(zlib)
  if(ARG_ZLIB)
    if(NOT FIELDFX_OPERATOR_ZLIB)
      message(FATAL_ERROR "fieldfx_plugin(${name}): /usr/lib32/libz.a is missing (lib32z1-dev)")
    endif()
    set(zlib ${FIELDFX_OPERATOR_ZLIB})
  endif()
  add_custom_command(
    OUTPUT ${dir}/${name}.o
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${FIELDFX_LD} -m elf_i386 -r -d -u GetOperatorInfo -o ${dir}/${name}.o
            --start-group $<TARGET_FILE:${units}> ${zlib} ${FIELDFX_LIBGCC_I386}
            $<TARGET_FILE:operator_object_support> --end-group
    COMMAND ${CMAKE_COMMAND} -DOBJECT=${dir}/${name}.o -DARCHIVE=$<TARGET_FILE:${units}>
            -DNM=${CMAKE_NM} -DPLUGIN=${name} "-DSOURCES=${sources}"
            -DCALLABLE=${PROJECT_SOURCE_DIR}/shell/callable.def
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckCallable.cmake
    DEPENDS ${units} operator_object_support ${zlib} ${PROJECT_SOURCE_DIR}/shell/callable.def
    COMMENT "Linking the operator object of ${name}"
    VERBATIM)
  add_custom_command(
    OUTPUT ${dir}/${name}.aout
    COMMAND aoutconvert ${dir}/${name}.o ${dir}/${name}.aout
    DEPENDS aoutconvert ${dir}/${name}.o
    COMMENT "Converting the operator object of ${name} to a.out"
    VERBATIM)
  add_custom_command(
    OUTPUT ${dir}/${name}_object.cpp
    COMMAND aoutembed ${dir}/${name}.aout ${dir}/${name}_object.cpp
    DEPENDS aoutembed ${dir}/${name}.aout
    COMMENT "Embedding the operator object of ${name}"
    VERBATIM)

  add_library(${name} SHARED $<TARGET_OBJECTS:plugin_shell> ${ARG_SHELL_SOURCES}
                             ${dir}/${name}_object.cpp)
  fieldfx_i386(${name})
  target_compile_options(${name} PRIVATE -fvisibility=hidden -fno-exceptions -fno-rtti)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE hostcore hostimage)
  # -Bsymbolic: the shell's own addresses (OperatorAction in the tag list) are never
  # taken from another module that happens to define the same name.
  target_link_options(${name} PRIVATE -Wl,--no-undefined -Wl,-Bsymbolic
                      -Wl,--version-script=${ARG_EXPORTS})
  set_target_properties(${name} PROPERTIES
    PREFIX "" LINKER_LANGUAGE C BUILD_RPATH "$ORIGIN"
    LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIRECTORY}
    LINK_DEPENDS ${ARG_EXPORTS})
endfunction()
