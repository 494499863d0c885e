# The Excel export of the lists (Varios).
target_sources(modulo_conexion PRIVATE ${CMAKE_CURRENT_LIST_DIR}/VariosExcel.cpp)
