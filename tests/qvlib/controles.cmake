# Tests of the library's data-aware controls. The test window's picture is left
# in the build tree to be looked at.
add_executable(test_qvlib_controles
  ${CMAKE_CURRENT_LIST_DIR}/controles_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_qvcontroles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_ventana_controles.cpp)
target_link_libraries(test_qvlib_controles PRIVATE qvlib tarvo_fixture GTest::gtest Qt6::Widgets Qt6::Test)
target_compile_definitions(test_qvlib_controles PRIVATE
  CONTROLES_ARTEFACTOS="${CMAKE_CURRENT_BINARY_DIR}/artefactos")
tarvo_add_gtest(test_qvlib_controles)
target_sources(test_qvlib_controles PRIVATE ${CMAKE_CURRENT_LIST_DIR}/test_qvcontroles_datos.cpp)
target_sources(test_qvlib_controles PRIVATE ${CMAKE_CURRENT_LIST_DIR}/test_qvcontroles_teclas.cpp)
