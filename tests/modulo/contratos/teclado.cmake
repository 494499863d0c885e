# The contract window by the keyboard alone, and what it says to the clerk.
target_sources(test_jornada_contratos PRIVATE ${CMAKE_CURRENT_LIST_DIR}/test_teclado_contratos.cpp)
