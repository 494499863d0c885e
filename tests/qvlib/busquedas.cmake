# Tests of the lookup edit and its search window, on the demo host database. The
# window's picture is left in the build tree to be looked at.
add_executable(test_qvlib_busquedas
  ${CMAKE_CURRENT_LIST_DIR}/busquedas_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/busquedas_comun.h
  ${CMAKE_CURRENT_LIST_DIR}/test_busquedas_edit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_busquedas_scan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_busquedas_articulos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_configuracion_escritura.cpp)
target_link_libraries(test_qvlib_busquedas PRIVATE qvlib tarvo_fixture GTest::gtest Qt6::Widgets Qt6::Test)
target_compile_definitions(test_qvlib_busquedas PRIVATE
  BUSQUEDAS_ARTEFACTOS="${CMAKE_CURRENT_BINARY_DIR}/artefactos")
tarvo_add_gtest(test_qvlib_busquedas)
