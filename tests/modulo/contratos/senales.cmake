# Both programs and the launcher end cleanly on SIGTERM, SIGINT and SIGHUP.
add_executable(test_senales test_senales.cpp ${PROJECT_SOURCE_DIR}/tests/modulo/consultas/vencimientos_masa.cpp)
target_link_libraries(test_senales PRIVATE tarvo_fixture GTest::gtest_main Qt6::Core)
target_compile_definitions(test_senales PRIVATE
  TARVO_MODULO_BIN="$<TARGET_FILE:TarvoModulo>" KELVO_BIN="$<TARGET_FILE:kelvo>"
  TARVO_ANALITICA_BIN="$<TARGET_FILE:TarvoAnalitica>")
add_dependencies(test_senales TarvoModulo kelvo TarvoAnalitica)
tarvo_add_gtest(test_senales)
