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

# dtm_add_test(NAME <name> SOURCES <files...> [DEPS <targets...>] [TIMEOUT <seconds>])
#
# One test executable per test folder. Every discovered test gets a CTest
# time-out, which only guards against a hang.
function(dtm_add_test)
  cmake_parse_arguments(ARG "" "NAME;TIMEOUT" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
  dtm_set_warnings(${ARG_NAME})
  gtest_discover_tests(${ARG_NAME}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()
