# The route-ordered distribution list on fresh demo databases.
add_executable(test_distribucion
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_lista_ruta_orden.cpp
  ${CMAKE_CURRENT_LIST_DIR}/direcciones_masa.h ${CMAKE_CURRENT_LIST_DIR}/direcciones_masa.cpp)
target_link_libraries(test_distribucion PRIVATE modulo_consultas modulo_datos tarvo_fixture GTest::gtest Qt6::Test)
tarvo_add_gtest(test_distribucion)

# The route window and its dialogs, in process, offscreen.
add_executable(test_distribucion_ventanas
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_distribucion_ventanas.cpp)
target_link_libraries(test_distribucion_ventanas PRIVATE modulo_distribucion_ventanas tarvo_fixture anfitrion GTest::gtest
  Qt6::Test)
# The other user of the two-user case is TarvoModulo itself.
target_compile_definitions(test_distribucion_ventanas PRIVATE TARVO_MODULO_BIN="$<TARGET_FILE:TarvoModulo>")
add_dependencies(test_distribucion_ventanas TarvoModulo)
tarvo_add_gtest(test_distribucion_ventanas)

# TarvoModulo on the demo, driven through the distribution windows; the labels read back from PDF.
add_executable(test_guion_distribucion ${CMAKE_CURRENT_LIST_DIR}/test_guion_distribucion.cpp)
target_link_libraries(test_guion_distribucion PRIVATE tarvo_fixture GTest::gtest_main Qt6::Gui)
target_compile_definitions(test_guion_distribucion PRIVATE KELVO_BIN="$<TARGET_FILE:kelvo>"
  TARVO_ARTEFACTOS="${CMAKE_BINARY_DIR}/artefactos")
add_dependencies(test_guion_distribucion TarvoModulo kelvo)
tarvo_add_gtest(test_guion_distribucion)
