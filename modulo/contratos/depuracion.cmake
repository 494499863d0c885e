# The administrator's purge or restore of deleted contracts, and the list of
# cancelled contracts with periods after their cancellation.
target_sources(modulo_contratos PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BorrarContratos.h ${CMAKE_CURRENT_LIST_DIR}/BorrarContratos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IncongruenciasCancelacion.h ${CMAKE_CURRENT_LIST_DIR}/IncongruenciasCancelacion.cpp)
