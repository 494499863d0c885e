# The lookups of every window of TarvoModulo against their queries, the search
# window on a real customer lookup, the dialogs' control names and the remittance
# button, and the closing of a query window, over a fresh demo database.
add_executable(test_busquedas_ventanas main.cpp test_busquedas_ventanas.cpp test_cierre_consultas.cpp)
target_link_libraries(test_busquedas_ventanas PRIVATE modulo_programa tarvo_fixture
                      GTest::gtest Qt6::Test)
tarvo_add_gtest(test_busquedas_ventanas)

# A clerk's day in the contract window at the firms' screen sizes, real events only.
add_executable(test_jornada_contratos main.cpp test_jornada_contratos.cpp)
target_link_libraries(test_jornada_contratos PRIVATE modulo_programa tarvo_fixture
                      GTest::gtest Qt6::Test)
tarvo_add_gtest(test_jornada_contratos)

# The concept grid and its lookups under a clerk's hands, at the firms' screen sizes, real events only.
add_executable(test_rejilla_contratos main.cpp test_rejilla_contratos.cpp pantalla_prueba.h
  ${PROJECT_SOURCE_DIR}/tests/fixture/rejilla.h)
target_link_libraries(test_rejilla_contratos PRIVATE modulo_programa tarvo_fixture
                      GTest::gtest Qt6::Test)
tarvo_add_gtest(test_rejilla_contratos)
