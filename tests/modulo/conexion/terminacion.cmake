# The forced end of a run with a live session.
target_sources(test_modulo_sesion PRIVATE ${CMAKE_CURRENT_LIST_DIR}/test_terminacion.cpp)
