# TarvoModulo's command line end to end: each shape of it and what the start makes of it.
add_executable(test_arranque_linea ${CMAKE_CURRENT_LIST_DIR}/test_arranque_linea.cpp)
target_link_libraries(test_arranque_linea PRIVATE tarvo_fixture plataforma_sistema GTest::gtest_main Qt6::Gui)
target_compile_definitions(test_arranque_linea PRIVATE
  TARVO_MODULO_BIN="$<TARGET_FILE:TarvoModulo>" KELVO_BIN="$<TARGET_FILE:kelvo>")
add_dependencies(test_arranque_linea TarvoModulo kelvo)
tarvo_add_gtest(test_arranque_linea)
