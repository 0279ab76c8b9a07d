# Shared settings and helpers for every component.

set(DV_WINE_STATE ${CMAKE_BINARY_DIR}/wine CACHE PATH "Private WINEPREFIX and Xvfb state of the Windows tests")
set(DV_WINE_ENV ${CMAKE_SOURCE_DIR}/tests/harness/wine-env.sh)

# Headers that both sides of an interface include.
include_directories(${CMAKE_SOURCE_DIR}/common)

if(DV_WIN32)
  # The Windows tree is 32-bit (the deliverables) or 64-bit (the same sources,
  # for machines that run no 32-bit program); Wine runs each in a prefix of
  # its own architecture.
  # The 32-bit tree's programs may run in the emulated machine, where a
  # process starts many times slower. A GoogleTest program's tests stretch
  # their time-outs when ctest runs (DV_TEST_TIMEOUT_SCALE), but a listing's
  # time-out and a plain test's are fixed when the tree is configured: in that
  # tree they are stretched by the same factor throughout (dv_stretched).
  set(DV_TIMEOUT_STRETCH 1)
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
    set(DV_WINE_ARCH win64)
  else()
    set(DV_WINE_ARCH win32)
    set(DV_TIMEOUT_STRETCH 4)
  endif()
  # ctest runs every Windows test program through Wine in the private environment.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DV_WINE_ENV};exec;${DV_WINE_ARCH};${DV_WINE_STATE})
  add_compile_options(-Wall -Wextra)
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0501 WINVER=0x0501)
else()
  set(DV_TIMEOUT_STRETCH 1)
  add_compile_options(-Wall -Wextra)
  if(DV_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
  elseif(DV_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
  elseif(DV_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
  endif()
endif()

# dv_stretched(OUT SECONDS): a time-out fixed at configuration, stretched in
# the tree whose programs may run in the emulated machine.
function(dv_stretched out seconds)
  math(EXPR stretched "${seconds} * ${DV_TIMEOUT_STRETCH}")
  set(${out} ${stretched} PARENT_SCOPE)
endfunction()

# A Windows path (Z:\...) for a host path, for tests that hand paths to Win32 programs.
function(dv_windows_path out host_path)
  string(REPLACE "/" "\\" p "${host_path}")
  set(${out} "Z:${p}" PARENT_SCOPE)
endfunction()

# dv_gtest(NAME SOURCES ... [LIBS ...] [DEFINITIONS ...] [DEPENDS ...]
#          [FIXTURES ...] [TIMEOUT s] [TEST_PREFIX p] [NO_WINDOWS] [WINE_ARCH a])
# A GoogleTest program whose tests ctest finds by listing them before the run;
# under win32 it runs through Wine and its tests need the Wine environment.
# Wine tests share one X display, and a test that shows windows can lose the
# focus or the top of the window order to another's, so they take turns (the
# lock "wine_display"); NO_WINDOWS marks a program that shows none and may run
# beside them. FIXTURES names further ctest fixtures its tests need, DEPENDS
# targets that must be built first (programs it starts, DLLs it loads),
# DEFINITIONS its compile definitions, TEST_PREFIX a prefix of its test names.
# WINE_ARCH runs it in a Wine environment of that architecture instead of the
# tree's own, with a state folder of its own (wow64: the 32-bit tree's
# program in a 64-bit prefix, as on 64-bit Windows).
function(dv_gtest name)
  cmake_parse_arguments(PARSE_ARGV 1 A "NO_WINDOWS" "TIMEOUT;TEST_PREFIX;WINE_ARCH"
                        "SOURCES;LIBS;DEFINITIONS;DEPENDS;FIXTURES")
  if(A_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "dv_gtest(${name}): unknown arguments ${A_UNPARSED_ARGUMENTS}")
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(A_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${A_DEFINITIONS})
  endif()
  if(A_DEPENDS)
    add_dependencies(${name} ${A_DEPENDS})
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  set(fixtures ${A_FIXTURES})
  set(lock)
  if(DV_WIN32)
    set(arch ${DV_WINE_ARCH})
    set(state ${DV_WINE_STATE})
    set(env_fixture wine_env)
    if(A_WINE_ARCH)
      set(arch ${A_WINE_ARCH})
      set(state ${DV_WINE_STATE}-${A_WINE_ARCH})
      set(env_fixture wine_env_${A_WINE_ARCH})
      dv_wine_env_tests(${env_fixture} ${arch} ${state})
    endif()
    # Through the harness's test mode, which starts again a program that Wine
    # failed to start.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${DV_WINE_ENV};test;${arch};${state}")
    list(PREPEND fixtures ${env_fixture})
    if(NOT A_NO_WINDOWS)
      set(lock RESOURCE_LOCK wine_display)
    endif()
  endif()
  set(prefix)
  if(A_TEST_PREFIX)
    set(prefix TEST_PREFIX ${A_TEST_PREFIX})
  endif()
  dv_stretched(listing_limit 240)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${listing_limit} ${prefix}
    TEST_LIST ${name}_TESTS PROPERTIES TIMEOUT ${A_TIMEOUT} ${lock})
  # A list of fixtures does not survive gtest_discover_tests' PROPERTIES, so
  # they are set by a ctest script that runs after discovery, on its test list.
  # The same script stretches the time-out by DV_TEST_TIMEOUT_SCALE where the
  # test command asks (programs in the emulated machine start far slower), and
  # hands it to the program's runner as DV_TEST_TIMEOUT: the emulated machine
  # ends the program there itself, as ctest's kill never reaches it.
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_fixtures.cmake)
  set(fixture_line)
  if(fixtures)
    set(fixture_line "set_tests_properties(\${${name}_TESTS} PROPERTIES FIXTURES_REQUIRED \"${fixtures}\")")
  endif()
  file(WRITE ${script} "if(${name}_TESTS)
  ${fixture_line}
  set(limit ${A_TIMEOUT})
  if(\"\$ENV{DV_TEST_TIMEOUT_SCALE}\" MATCHES \"^[1-9][0-9]*$\")
    math(EXPR limit \"${A_TIMEOUT} * \$ENV{DV_TEST_TIMEOUT_SCALE}\")
  endif()
  set_tests_properties(\${${name}_TESTS} PROPERTIES TIMEOUT \${limit} ENVIRONMENT DV_TEST_TIMEOUT=\${limit})
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# dv_fuzz_target(NAME SOURCES ... [LIBS ...] RUNS n MAX_LEN n [DICT file])
# A libFuzzer program (fuzz tree only) and its ctest run: a fixed number of
# inputs from the committed seeds in ./corpus. New inputs and crash files go
# to the build tree, never into the seed folder. fuzz/run.sh runs the same
# programs for as long as asked.
function(dv_fuzz_target name)
  cmake_parse_arguments(A "" "RUNS;MAX_LEN;DICT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/corpus)
  file(MAKE_DIRECTORY ${work})
  set(dict)
  if(A_DICT)
    set(dict -dict=${A_DICT})
  endif()
  add_test(NAME ${name}
    COMMAND ${name} -runs=${A_RUNS} -max_len=${A_MAX_LEN} -seed=1 ${dict}
            -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/ ${work} ${CMAKE_CURRENT_SOURCE_DIR}/corpus)
  set_tests_properties(${name} PROPERTIES TIMEOUT 60)
endfunction()

# dv_stdcall_exports(TARGET DEF_FILE): exports a DLL's stdcall functions by the
# plain names and ordinals of DEF_FILE. On 32-bit x86 the compiler decorates
# stdcall names ("_DVPlugInit@8"); the linker's stdcall fixup binds each plain
# name in the .def file to its decorated symbol, so one .def file serves both
# architectures.
function(dv_stdcall_exports target def)
  target_sources(${target} PRIVATE ${def})
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
    target_link_options(${target} PRIVATE -Wl,--enable-stdcall-fixup)
  endif()
endfunction()

# dv_wine_env_tests(FIXTURE ARCH STATE): the tests that start and stop one
# Wine environment, as the set-up and clean-up of FIXTURE; made once.
function(dv_wine_env_tests fixture arch state)
  if(TEST ${fixture}_start)
    return()
  endif()
  add_test(NAME ${fixture}_start COMMAND ${DV_WINE_ENV} start ${arch} ${state})
  dv_stretched(limit 300)
  set_tests_properties(${fixture}_start PROPERTIES FIXTURES_SETUP ${fixture} TIMEOUT ${limit})
  add_test(NAME ${fixture}_stop COMMAND ${DV_WINE_ENV} stop ${arch} ${state})
  set_tests_properties(${fixture}_stop PROPERTIES FIXTURES_CLEANUP ${fixture})
endfunction()

if(DV_WIN32)
  dv_wine_env_tests(wine_env ${DV_WINE_ARCH} ${DV_WINE_STATE})
endif()
