# GoogleTest for i386, built from the sources the distribution ships.
set(FIELDFX_GTEST_SRC /usr/src/googletest/googletest CACHE PATH "GoogleTest sources")
if(NOT EXISTS "${FIELDFX_GTEST_SRC}/src/gtest-all.cc")
  message(FATAL_ERROR "GoogleTest sources not found in ${FIELDFX_GTEST_SRC}: install googletest")
endif()
add_library(gtest32 STATIC "${FIELDFX_GTEST_SRC}/src/gtest-all.cc"
                           "${FIELDFX_GTEST_SRC}/src/gtest_main.cc")
target_include_directories(gtest32 SYSTEM PUBLIC "${FIELDFX_GTEST_SRC}/include"
                                          PRIVATE "${FIELDFX_GTEST_SRC}")
target_compile_options(gtest32 PRIVATE ${FIELDFX_I386_FLAGS})
target_compile_definitions(gtest32 PRIVATE ${FIELDFX_I386_HOST_DEFINES})
target_link_options(gtest32 INTERFACE -m32)
find_package(Threads REQUIRED)
target_link_libraries(gtest32 PUBLIC Threads::Threads)
