# The built-in typesetter beside LibreOffice on about twenty generated
# documents: page counts, page starts and contents numbers against the scores
# kept in tests/typeset_compare/baseline.json (fails on a drop of more than 5
# points), and each document's differences against the rules listed in
# tests/typeset_compare/known_differences.json. Slow: it runs LibreOffice over
# every document.
if(VORLA_BUILD_TESTS)
  add_executable(typeset_compare_tool ${CMAKE_SOURCE_DIR}/tests/typeset_compare/compare_tool.cpp)
  target_link_libraries(typeset_compare_tool PRIVATE vorla_dev_core)
  add_test(NAME typeset_vs_office
    COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/typeset_compare/compare.py
      --tool $<TARGET_FILE:typeset_compare_tool>
      --baseline ${CMAKE_SOURCE_DIR}/tests/typeset_compare/baseline.json
      --known ${CMAKE_SOURCE_DIR}/tests/typeset_compare/known_differences.json)
  set_tests_properties(typeset_vs_office PROPERTIES LABELS slow TIMEOUT 900)
endif()
