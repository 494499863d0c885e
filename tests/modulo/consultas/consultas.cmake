# The query windows on fresh demo databases, and driven end to end through the window script.
add_executable(test_consultas
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_consultas.cpp)
target_link_libraries(test_consultas PRIVATE modulo_consultas_ventanas tarvo_fixture GTest::gtest Qt6::Test)
tarvo_add_gtest(test_consultas)

add_executable(test_guion_consultas ${CMAKE_CURRENT_LIST_DIR}/test_guion_consultas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vencimientos_masa.h ${CMAKE_CURRENT_LIST_DIR}/vencimientos_masa.cpp)
target_link_libraries(test_guion_consultas PRIVATE tarvo_fixture GTest::gtest_main Qt6::Gui)
target_compile_definitions(test_guion_consultas PRIVATE KELVO_BIN="$<TARGET_FILE:kelvo>")
add_dependencies(test_guion_consultas TarvoModulo kelvo)
tarvo_add_gtest(test_guion_consultas)
