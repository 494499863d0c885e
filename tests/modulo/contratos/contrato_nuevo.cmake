# A new contract whose header goes in at the customer step: what a refused
# store, ✔, ✗ and a discard leave in the database.
target_sources(test_jornada_contratos PRIVATE ${CMAKE_CURRENT_LIST_DIR}/test_contrato_nuevo.cpp)
