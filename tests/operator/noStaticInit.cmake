# Fails when an object in ARCHIVE has a section that runs code at load time.
execute_process(COMMAND objdump -h ${ARCHIVE} OUTPUT_VARIABLE sections RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${ARCHIVE}")
endif()
if(sections MATCHES "\\.(init_array|ctors|preinit_array|init)[ \n]")
  message(FATAL_ERROR "static constructor section in ${ARCHIVE}:\n${sections}")
endif()
