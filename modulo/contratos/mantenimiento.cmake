# The maintenance base form and the maintenance windows built on it.
target_sources(modulo_contratos PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Mantenimiento.h ${CMAKE_CURRENT_LIST_DIR}/Mantenimiento.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MantenimientoTiposContratos.h ${CMAKE_CURRENT_LIST_DIR}/MantenimientoTiposContratos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MantenimientoFormaDistribucion.h ${CMAKE_CURRENT_LIST_DIR}/MantenimientoFormaDistribucion.cpp)
