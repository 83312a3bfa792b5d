# A small program that links the configuration blocks; the block tests search and patch it.
add_executable(config_probe ${CMAKE_CURRENT_LIST_DIR}/probe/config_probe.cpp)
target_link_libraries(config_probe PRIVATE config)
set_target_properties(config_probe PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/config)
if(TARGET config_tests)
  add_dependencies(config_tests config_probe)
  target_compile_definitions(config_tests PRIVATE
    CONFIG_PROBE="$<TARGET_FILE:config_probe>")
endif()
