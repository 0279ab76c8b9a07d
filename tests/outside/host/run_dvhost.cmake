# Runs dvhost once and checks what a user would see.
#   PROGRAM        the dvhost program
#   ARGS           its arguments, separated by "|"; under Wine, absolute
#                  paths become Z:\ paths
#   WINE_ENV, WINE_ARCH, WINE_STATE   run through the private Wine environment
#   EXPECTED       file the standard output must equal (line ends aside)
#   EXPECT_OUTPUT  regular expression the standard output must match
#   EXPECT_EXIT    exit code (default 0)
#   EXPECT_ERROR   regular expression the error output must match
string(REPLACE "|" ";" args "${ARGS}")
set(command "${PROGRAM}")
if(WINE_ENV)
  set(converted "")
  foreach(arg IN LISTS args)
    if(arg MATCHES "^/")
      string(REPLACE "/" "\\" arg "${arg}")
      set(arg "Z:${arg}")
    endif()
    list(APPEND converted "${arg}")
  endforeach()
  set(args ${converted})
  set(command ${WINE_ENV} exec ${WINE_ARCH} ${WINE_STATE} ${PROGRAM})
endif()

execute_process(COMMAND ${command} ${args}
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
# dvhost says why whenever it fails: a failure with nothing said is Wine
# failing, now and then under load, to start the process at all. That start
# is tried once more (the test harness does the same for its test programs).
if(WINE_ENV AND NOT code STREQUAL "0" AND out STREQUAL "" AND err STREQUAL "")
  message(STATUS "dvhost ended with ${code} before writing anything; starting it again")
  execute_process(COMMAND ${command} ${args}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
endif()
string(REPLACE "\r\n" "\n" out "${out}")
string(REPLACE "\r\n" "\n" err "${err}")
if(NOT DEFINED EXPECT_EXIT)
  set(EXPECT_EXIT 0)
endif()

set(failed "")
if(NOT code STREQUAL EXPECT_EXIT)
  string(APPEND failed "exit code: expected ${EXPECT_EXIT}, got ${code}\n")
endif()
if(EXPECTED)
  file(READ "${EXPECTED}" want)
  if(NOT out STREQUAL want)
    string(APPEND failed "output differs from ${EXPECTED}\n--- expected\n${want}--- got\n${out}")
  endif()
endif()
if(EXPECT_OUTPUT AND NOT out MATCHES "${EXPECT_OUTPUT}")
  string(APPEND failed "output does not match: ${EXPECT_OUTPUT}\n--- got\n${out}")
endif()
if(EXPECT_ERROR AND NOT err MATCHES "${EXPECT_ERROR}")
  string(APPEND failed "error output does not match: ${EXPECT_ERROR}\n--- got\n${err}")
endif()
if(failed)
  message(FATAL_ERROR "${command} ${args}\n${failed}--- error output\n${err}")
endif()
