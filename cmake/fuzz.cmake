# Fuzz targets (fuzz/README.md): every fuzz/<name>_fuzz.cpp defines
# LLVMFuzzerTestOneInput; its seeds are in fuzz/corpus/<name>/.
# - Every build: fuzz_replay_<name> feeds each seed to the entry function once
#   (CTest fuzz_seeds_<name>), with gcc as well as clang.
# - VORLA_FUZZ=ON (clang): fuzz_<name> is a libFuzzer program (scripts/fuzz.sh).
# - A gcc build with tests: CTest clang_fuzz_compile parses every unit of src/
#   and fuzz/ with the packaged clang++ (scripts/clang-check.py), so the fuzz
#   and sanitizer builds keep compiling without being built.
file(GLOB VORLA_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cpp)
# Targets whose seeds an ordinary test group already replays (no second run).
set(VORLA_FUZZ_SEEDS_REPLAYED_ELSEWHERE pdf_fallback)
if(VORLA_FUZZ_SOURCES)
  add_library(vorla_fuzz_replay_main STATIC ${CMAKE_SOURCE_DIR}/fuzz/support/replay_main.cpp)
  foreach(src ${VORLA_FUZZ_SOURCES})
    get_filename_component(stem ${src} NAME_WE)
    string(REGEX REPLACE "_fuzz$" "" name ${stem})
    add_executable(fuzz_replay_${name} ${src})
    target_link_libraries(fuzz_replay_${name} PRIVATE vorla_dev_core vorla_fuzz_replay_main)
    target_include_directories(fuzz_replay_${name} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz)
    set(corpus ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
    if(VORLA_BUILD_TESTS AND EXISTS ${corpus} AND NOT name IN_LIST VORLA_FUZZ_SEEDS_REPLAYED_ELSEWHERE)
      add_test(NAME fuzz_seeds_${name} COMMAND fuzz_replay_${name} ${corpus})
      set_tests_properties(fuzz_seeds_${name} PROPERTIES TIMEOUT 300)
    endif()
    if(VORLA_FUZZ)
      add_executable(fuzz_${name} ${src})
      target_link_libraries(fuzz_${name} PRIVATE vorla_core)
      target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz)
      target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    endif()
  endforeach()
  # A replay that ends normally leaves no private home behind: homes left
  # behind once let a later replay of another target count their files as its
  # own strays.
  if(VORLA_BUILD_TESTS AND TARGET fuzz_replay_tender_intake)
    add_test(NAME fuzz_replay_leaves_no_home
             COMMAND sh -c "t=$(mktemp -d) || exit 2; TMPDIR=\"$t\" \"$1\" \"$2\" || { rm -rf \"$t\"; exit 3; }; left=$(ls -A \"$t\"); rm -rf \"$t\"; [ -z \"$left\" ] || { echo \"left behind: $left\"; exit 1; }"
                     replay $<TARGET_FILE:fuzz_replay_tender_intake> ${CMAKE_SOURCE_DIR}/fuzz/corpus/tender_intake)
    set_tests_properties(fuzz_replay_leaves_no_home PROPERTIES TIMEOUT 300)
  endif()
  if(VORLA_FUZZ)
    # Seed drawings for the dwg target (scripts/fuzz-seeds.py): no packaged tool writes DWG.
    add_executable(fuzz_dwg_seeds ${CMAKE_SOURCE_DIR}/fuzz/support/dwg_seeds.cpp
                                  ${CMAKE_SOURCE_DIR}/tests/support/dwg_maker.cpp)
    target_include_directories(fuzz_dwg_seeds PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  endif()
endif()
if(VORLA_BUILD_TESTS AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  find_program(VORLA_CHECK_PYTHON3 python3)
  if(VORLA_CHECK_PYTHON3)
    add_test(NAME clang_fuzz_compile
             COMMAND ${VORLA_CHECK_PYTHON3} ${CMAKE_SOURCE_DIR}/scripts/clang-check.py ${CMAKE_BINARY_DIR} 2)
    set_tests_properties(clang_fuzz_compile PROPERTIES TIMEOUT 900 PROCESSORS 2)
  endif()
endif()
