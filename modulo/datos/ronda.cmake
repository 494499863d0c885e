# The yearly round's data work: the billing run's selection, the conditions that
# its lists put on a contract, the CPI increase of one contract and its application.
target_sources(modulo_datos PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ConsultaVencimientos.h ${CMAKE_CURRENT_LIST_DIR}/ConsultaVencimientos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CondicionesContrato.h ${CMAKE_CURRENT_LIST_DIR}/CondicionesContrato.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IncrementoIPC.h ${CMAKE_CURRENT_LIST_DIR}/IncrementoIPC.cpp)
