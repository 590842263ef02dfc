# Shared build settings for every target of the project.

function(synth_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
  if(SYNTH_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # g++ 12 reports false overlaps inside std::string's inlined copies in
  # optimised builds (GCC bug 105329); the warning says nothing about our code.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()

# GCC's -fsanitize=undefined leaves out float-to-integer casts whose value
# does not fit (a colour or pixel cast of a control, file or oscillator value
# out of range); clang's takes them in, naming them does no harm there.
set(SYNTH_UBSAN undefined,float-cast-overflow)
if(SYNTH_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,${SYNTH_UBSAN} -fno-omit-frame-pointer -fno-sanitize-recover=${SYNTH_UBSAN})
  add_link_options(-fsanitize=address,${SYNTH_UBSAN})
  # kit/core/LeakCheck.h: libraries stay loaded so that leaks name them.
  add_compile_definitions(SYNTH_LEAK_CHECK=1)
elseif(SYNTH_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# libFuzzer builds (clang): everything instrumented for coverage, ASan and
# UBSan; the fuzz programs add the fuzzer's own main when they link.
if(SYNTH_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,${SYNTH_UBSAN} -fno-omit-frame-pointer
                      -fno-sanitize-recover=${SYNTH_UBSAN})
  add_link_options(-fsanitize=address,${SYNTH_UBSAN})
endif()

# synth_test(NAME LABEL SOURCES... [LIBS libs...]) : one GoogleTest program
# registered with CTest under LABEL.
function(synth_test name label)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE synth synth_testsupport GTest::gtest GTest::gmock GTest::gtest_main ${T_LIBS})
  synth_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS ${label} TIMEOUT 300)
  set_property(GLOBAL APPEND PROPERTY SYNTH_TEST_LABELS ${label})
  set_property(GLOBAL APPEND PROPERTY SYNTH_TESTS_${label} ${name})
endfunction()

# One build target per label, tests_<label>, over every test program
# registered under it: a run of `ctest -L <label>` builds exactly what it
# runs, whatever folder a program sits in. Call once, after every synth_test.
function(synth_label_targets)
  get_property(labels GLOBAL PROPERTY SYNTH_TEST_LABELS)
  list(REMOVE_DUPLICATES labels)
  foreach(label ${labels})
    get_property(programs GLOBAL PROPERTY SYNTH_TESTS_${label})
    add_custom_target(tests_${label})
    add_dependencies(tests_${label} ${programs})
  endforeach()
endfunction()
