# The template maintenance windows and their global export, on fresh demo databases.
add_executable(test_mantenimiento_plantillas
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_mantenimiento_plantillas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_plantillas_dos_usuarios.cpp)
target_link_libraries(test_mantenimiento_plantillas PRIVATE modulo_programa tarvo_fixture anfitrion GTest::gtest Qt6::Test)
# The other user of the two-user cases is TarvoModulo itself.
target_compile_definitions(test_mantenimiento_plantillas PRIVATE TARVO_MODULO_BIN="$<TARGET_FILE:TarvoModulo>")
add_dependencies(test_mantenimiento_plantillas TarvoModulo)
tarvo_add_gtest(test_mantenimiento_plantillas)

# TarvoModulo driven by a window script through the template windows; their
# screenshots stay under build/artefactos/plantillas.
add_executable(test_guion_plantillas ${CMAKE_CURRENT_LIST_DIR}/test_guion_plantillas.cpp)
target_link_libraries(test_guion_plantillas PRIVATE tarvo_fixture GTest::gtest_main Qt6::Gui)
target_compile_definitions(test_guion_plantillas PRIVATE KELVO_BIN="$<TARGET_FILE:kelvo>"
  TARVO_ARTEFACTOS="${CMAKE_BINARY_DIR}/artefactos")
add_dependencies(test_guion_plantillas TarvoModulo kelvo)
tarvo_add_gtest(test_guion_plantillas)
