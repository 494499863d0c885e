# The windows of the yearly round over the query-window pattern: the CPI
# proposal, the owed-CPI notes, the contracts not renewed with the renewal
# options, run and incidents.
target_sources(modulo_facturacion PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ConsultasIncrementoIPC.h ${CMAKE_CURRENT_LIST_DIR}/ConsultasIncrementoIPC.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConsultasGeneracionAlbaranesIPC.h ${CMAKE_CURRENT_LIST_DIR}/ConsultasGeneracionAlbaranesIPC.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConsultasRenovacion.h ${CMAKE_CURRENT_LIST_DIR}/ConsultasRenovacion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RenovacionesContratos.h ${CMAKE_CURRENT_LIST_DIR}/RenovacionesContratos.cpp)
target_link_libraries(modulo_facturacion PUBLIC modulo_consultas_ventanas)
