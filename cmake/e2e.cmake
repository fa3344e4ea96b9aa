# Front-end unit tests (vitest) and the browser tests on the real window
# (e2e/test_*.py, one CTest test per file so they run in parallel; each starts
# its own Xvfb, D-Bus session and WebKitWebDriver).
if(VORLA_BUILD_TESTS)
  enable_testing()
  find_program(VORLA_NPM npm)
  if(VORLA_NPM AND EXISTS ${CMAKE_SOURCE_DIR}/ui/package.json)
    add_test(NAME ui_unit COMMAND ${VORLA_NPM} run --silent test WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/ui)
    set_tests_properties(ui_unit PROPERTIES TIMEOUT 300)
  endif()
  find_program(VORLA_PYTHON3 python3)
  if(VORLA_BUILD_DESKTOP AND VORLA_PYTHON3)
    file(GLOB VORLA_E2E_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/e2e/test_*.py)
    foreach(t ${VORLA_E2E_TESTS})
      get_filename_component(name ${t} NAME_WE)
      add_test(NAME e2e_${name} COMMAND ${VORLA_PYTHON3} ${t})
      # RUN_SERIAL: a starved web process is declared hung by the driver (and then the session
      # is gone), so each window runs alone, never beside the build-heavy tests. The limit leaves room
      # for a machine whose cores are all busy (a page file took over 600 s at a load of 100).
      set_tests_properties(e2e_${name} PROPERTIES TIMEOUT 900 RUN_SERIAL TRUE
        ENVIRONMENT "VORLA_BINARY=$<TARGET_FILE:vorla>;VORLA_E2E_SHOTS=${CMAKE_BINARY_DIR}")
    endforeach()
    # LibreOffice converts every feature document twice, and three bids up to 300 pages,
    # before the window compares them.
    if(TEST e2e_test_preview_vs_libreoffice)
      set_tests_properties(e2e_test_preview_vs_libreoffice PROPERTIES TIMEOUT 1800)
    endif()
    # The company page downloads the recognition component and reads scanned pages on this machine.
    if(TEST e2e_test_pages_company)
      set_tests_properties(e2e_test_pages_company PROPERTIES TIMEOUT 1800)
    endif()
  endif()
endif()
