# Both analyses driven end to end through the window script on a `kelvo demo` database.
add_executable(test_guion_analitica ${CMAKE_CURRENT_LIST_DIR}/test_guion_analitica.cpp)
target_link_libraries(test_guion_analitica PRIVATE tarvo_fixture plataforma_sistema GTest::gtest_main Qt6::Gui)
target_compile_definitions(test_guion_analitica PRIVATE KELVO_BIN="$<TARGET_FILE:kelvo>"
  TARVO_ANALITICA_BIN="$<TARGET_FILE:TarvoAnalitica>" TARVO_ARTEFACTOS="${CMAKE_BINARY_DIR}/artefactos")
add_dependencies(test_guion_analitica TarvoAnalitica kelvo)
tarvo_add_gtest(test_guion_analitica)
