# vyn_library(<name> [DEPS <targets>...])
#   Builds every *.cpp directly in the current source folder into library
#   <name> (an INTERFACE library while the folder has no sources yet).
#   Headers are reached as "<folder>/<file>.h" from src/.
function(vyn_library name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    if(sources)
        add_library(${name} STATIC ${sources} ${headers})
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()
endfunction()

# vyn_tests(<name> [GUI] DEPS <targets>...)
#   Builds every *.cpp directly in the current test folder into one GoogleTest
#   program and registers its tests with CTest. GUI tests get a QApplication.
#   Every test runs with the offscreen Qt platform and a program folder inside
#   the build tree (tests that write there make their own temp folder and set
#   VYN_HOME to it).
function(vyn_tests name)
    cmake_parse_arguments(ARG "GUI" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
        return()
    endif()
    if(ARG_GUI)
        set(main vyn_test_main_gui)
    else()
        set(main vyn_test_main)
    endif()
    add_executable(${name} ${sources})
    # GoogleTest's assertion macros under an unbraced if or for draw this one.
    target_compile_options(${name} PRIVATE -Wno-dangling-else)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} ${main})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    include(GoogleTest)
    # The test mains set QT_QPA_PLATFORM, VYN_SOURCE_DIR and VYN_HOME when the
    # environment lacks them (a property list here would lose its semicolons).
    # The one-run cases of the system-call sweeps (tests/sweeps) act only when
    # the sweep names them; they are not the suite's.
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        TEST_FILTER "-*OneRunForTheSystemCallSweep*"
        PROPERTIES TIMEOUT 600)
endfunction()

# vyn_fuzz(<name> SOURCE <file.cpp> DEPS <targets>... [CORPUS <folder>] [RUNS <n>])
#   A fuzz target defines LLVMFuzzerTestOneInput. With g++ it links our own
#   driver, which replays the corpus and then a bounded number of seeded
#   mutations of it, and CTest runs it; the same source links libFuzzer when
#   built with clang and -fsanitize=fuzzer for longer runs by hand.
function(vyn_fuzz name)
    cmake_parse_arguments(ARG "" "SOURCE;CORPUS;RUNS" "DEPS" ${ARGN})
    if(NOT ARG_RUNS)
        set(ARG_RUNS 20000)
    endif()
    add_executable(${name} ${ARG_SOURCE})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} vyn_fuzz_driver)
    add_test(NAME ${name} COMMAND ${name} ${ARG_CORPUS})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "VYN_FUZZ_RUNS=${ARG_RUNS}" TIMEOUT 900)
endfunction()
