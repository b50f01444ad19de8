# Target helpers. Portable code (image library, picture routines) is written once
# and built twice: for i386, which is what ships, and natively with the sanitizers
# for fast tests and benchmarks.

set(FIELDFX_WARNINGS -Wall -Wextra)
# True IEEE doubles on i386 (no x87 extended precision), so both builds agree bit for bit.
set(FIELDFX_I386_FLAGS -m32 -msse2 -mfpmath=sse -ffp-contract=off)
# Host code (programs, host libraries, shells, tests) reads and writes files and
# folders: 64-bit offsets, so that clips over 2 GiB work and readdir does not fail
# with EOVERFLOW where directory offsets exceed 32 bits (as under qemu-i386).
# Operator objects touch no files and are compiled without it.
set(FIELDFX_I386_HOST_DEFINES _FILE_OFFSET_BITS=64)
set(FIELDFX_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

function(fieldfx_i386 target)
  target_compile_options(${target} PRIVATE ${FIELDFX_I386_FLAGS} ${FIELDFX_WARNINGS})
  target_compile_definitions(${target} PRIVATE ${FIELDFX_I386_HOST_DEFINES})
  target_link_options(${target} PRIVATE -m32)
endfunction()

function(fieldfx_native target)
  target_compile_options(${target} PRIVATE ${FIELDFX_WARNINGS} -ffp-contract=off)
endfunction()

function(fieldfx_sanitized target)
  target_compile_options(${target} PRIVATE ${FIELDFX_SANITIZE})
  target_link_options(${target} PRIVATE ${FIELDFX_SANITIZE})
endfunction()

# fieldfx_dual_library(NAME SOURCES... [DEPENDS libs...])
# Makes NAME_i386 and NAME_native (sanitized) static libraries from one set of sources.
# DEPENDS names other dual libraries, linked in their matching flavour.
function(fieldfx_dual_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name}_i386 STATIC ${ARG_SOURCES})
  fieldfx_i386(${name}_i386)
  add_library(${name}_native STATIC ${ARG_SOURCES})
  fieldfx_native(${name}_native)
  fieldfx_sanitized(${name}_native)
  foreach(flavour i386 native)
    target_include_directories(${name}_${flavour} PUBLIC ${PROJECT_SOURCE_DIR}
                               ${FIELDFX_GENERATED_INCLUDE})
    foreach(dep ${ARG_DEPENDS})
      target_link_libraries(${name}_${flavour} PUBLIC ${dep}_${flavour})
    endforeach()
  endforeach()
  # The release flavour: native, optimised and unsanitized; what the programs that
  # are installed link (fxhost, fxhost-native, the MLT module) and the benchmarks measure.
  add_library(${name}_release STATIC ${ARG_SOURCES})
  fieldfx_native(${name}_release)
  target_compile_options(${name}_release PRIVATE -O2)
  target_include_directories(${name}_release PUBLIC ${PROJECT_SOURCE_DIR} ${FIELDFX_GENERATED_INCLUDE})
  foreach(dep ${ARG_DEPENDS})
    target_link_libraries(${name}_release PUBLIC ${dep}_release)
  endforeach()
endfunction()

# fieldfx_dual_test(NAME SOURCES... LIBS dual-libs...)
# One GoogleTest program built twice; ctest runs the native one (sanitized) and the
# i386 one (through FIELDFX_I386_RUNNER where needed), each test as its own case.
function(fieldfx_dual_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;I386_LIBS;NATIVE_LIBS" ${ARGN})
  add_executable(${name}_native ${ARG_SOURCES})
  fieldfx_native(${name}_native)
  fieldfx_sanitized(${name}_native)
  target_link_libraries(${name}_native PRIVATE GTest::gtest_main ${ARG_NATIVE_LIBS})
  add_executable(${name}_i386 ${ARG_SOURCES})
  fieldfx_i386(${name}_i386)
  target_link_libraries(${name}_i386 PRIVATE gtest32 ${ARG_I386_LIBS})
  foreach(lib ${ARG_LIBS})
    target_link_libraries(${name}_native PRIVATE ${lib}_native)
    target_link_libraries(${name}_i386 PRIVATE ${lib}_i386)
  endforeach()
  fieldfx_i386_test_discovery(${name}_i386 "i386.")
  gtest_discover_tests(${name}_native TEST_PREFIX "native." DISCOVERY_MODE PRE_TEST)
endfunction()

# fieldfx_i386_test(NAME SOURCES... LIBS targets...): an i386-only GoogleTest program.
function(fieldfx_i386_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  fieldfx_i386(${name})
  target_link_libraries(${name} PRIVATE gtest32 ${ARG_LIBS})
  fieldfx_i386_test_discovery(${name} "i386.")
endfunction()

function(fieldfx_i386_test_discovery target prefix)
  if(FIELDFX_I386_RUNNER)
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${FIELDFX_I386_RUNNER}")
  endif()
  gtest_discover_tests(${target} TEST_PREFIX "${prefix}" DISCOVERY_MODE PRE_TEST
                       DISCOVERY_TIMEOUT 60)
endfunction()
