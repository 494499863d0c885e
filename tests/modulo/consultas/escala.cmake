# The window scripts of tests/guiones, driven through TarvoModulo on a demo with
# many more shipping addresses and due dates: no action holds the window.
add_executable(test_guion_escala ${CMAKE_CURRENT_LIST_DIR}/test_guion_escala.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vencimientos_masa.h ${CMAKE_CURRENT_LIST_DIR}/vencimientos_masa.cpp
  ${CMAKE_CURRENT_LIST_DIR}/direcciones_masa.h ${CMAKE_CURRENT_LIST_DIR}/direcciones_masa.cpp)
target_link_libraries(test_guion_escala PRIVATE tarvo_fixture GTest::gtest_main Qt6::Gui)
target_compile_definitions(test_guion_escala PRIVATE KELVO_BIN="$<TARGET_FILE:kelvo>"
  TARVO_GUIONES="${PROJECT_SOURCE_DIR}/tests/guiones")
add_dependencies(test_guion_escala TarvoModulo kelvo)
tarvo_add_gtest(test_guion_escala)
