# Helpers that give every target of the project the same compile rules.
#
# Warnings are errors for the project's own code only: the flags are set per
# target, so system headers (GoogleTest, expat, Qt) never break the build.

function(dtm_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
endfunction()

# dtm_add_library(NAME <name> SHARED|STATIC [HIDDEN] SOURCES <files...> [DEPS <targets...>])
#
# A STATIC library is position independent, so it can be linked into the
# deliverables' shared objects. HIDDEN compiles it with hidden visibility, so
# that each deliverable keeps its own copy of the process-wide singletons.
function(dtm_add_library)
  cmake_parse_arguments(ARG "SHARED;STATIC;HIDDEN" "NAME" "SOURCES;DEPS" ${ARGN})
  if(ARG_SHARED)
    add_library(${ARG_NAME} SHARED ${ARG_SOURCES})
  else()
    add_library(${ARG_NAME} STATIC ${ARG_SOURCES})
    set_target_properties(${ARG_NAME} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endif()
  if(ARG_HIDDEN)
    set_target_properties(${ARG_NAME} PROPERTIES
      CXX_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON)
  endif()
  target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS})
  endif()
  dtm_set_warnings(${ARG_NAME})
endfunction()

# dtm_add_test(NAME <name> SOURCES <files...> [DEPS <targets...>] [TIMEOUT <seconds>]
#              [ENVIRONMENT <VAR=value>])
#
# One test executable per test folder. Every discovered test gets a CTest
# time-out, which only guards against a hang, and the environment variable
# given (the Qt tests run on the offscreen platform: QT_QPA_PLATFORM=offscreen).
# One variable only: test discovery does not keep a list's separators.
function(dtm_add_test)
  cmake_parse_arguments(ARG "" "NAME;TIMEOUT;ENVIRONMENT" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
  dtm_set_warnings(${ARG_NAME})
  set(properties TIMEOUT ${ARG_TIMEOUT})
  if(ARG_ENVIRONMENT)
    list(APPEND properties ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${ARG_NAME}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ${properties})
endfunction()

# dtm_add_component(<Name> SOURCES <files...> [DEPS <targets...>])
#
# An in-process component library lib<Name>.so (a deliverable, the satellite):
# hidden visibility, symbols bound inside the library (-Bsymbolic) and a version
# script that exports only the four entry points and IBaseExceptionAdapter.
# Framework libraries in DEPS are linked statically; libdtmplatform.so stays
# shared, so registry, module cache, Global Interface Table and apartments are
# one per process while every component keeps its own singletons.
set(DTM_COMPONENT_VERSION_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/DtmComponent.map")
function(dtm_add_component name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS "${DTM_COMPONENT_VERSION_SCRIPT}")
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} dtmplatform)
  target_link_options(${name} PRIVATE
    -Wl,-Bsymbolic
    "-Wl,--version-script=${DTM_COMPONENT_VERSION_SCRIPT}")
  # Every symbol resolved at link time, except in the fuzz build: there the
  # sanitizer runtime lies in the fuzz program that loads the library.
  if(NOT DTM_BUILD_FUZZERS)
    target_link_options(${name} PRIVATE -Wl,-z,defs)
  endif()
  dtm_set_warnings(${name})
endfunction()

# dtm_add_fuzzer(<Name> [DEPS <targets...>])
#
# A libFuzzer program <Name> from fuzz/<Name>.cpp, made part of the target
# `fuzzers`. The fuzz preset compiles the whole project with the fuzzer's
# coverage and the sanitizers; only these programs link libFuzzer's main.
function(dtm_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${name} ${name}.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  dtm_set_warnings(${name})
  add_dependencies(fuzzers ${name})
endfunction()
