# Leaving the contract window (and the other maintenance windows) for another
# window and coming back: nothing stored unasked, the window back as it was.
target_sources(test_jornada_contratos PRIVATE ${CMAKE_CURRENT_LIST_DIR}/test_vuelta_contratos.cpp)
