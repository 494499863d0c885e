# The contract maintenance window: the window, each of its tabs, and its dialogs.
target_sources(modulo_contratos PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ContratosComun.h ${CMAKE_CURRENT_LIST_DIR}/ContratosComun.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MantenimientoContratos.h ${CMAKE_CURRENT_LIST_DIR}/MantenimientoContratos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ContratosCabecera.h ${CMAKE_CURRENT_LIST_DIR}/ContratosCabecera.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ContratosConceptos.h ${CMAKE_CURRENT_LIST_DIR}/ContratosConceptos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ContratosFormaCobertura.h ${CMAKE_CURRENT_LIST_DIR}/ContratosFormaCobertura.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ContratosVencimientos.h ${CMAKE_CURRENT_LIST_DIR}/ContratosVencimientos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ContratosDirecciones.h ${CMAKE_CURRENT_LIST_DIR}/ContratosDirecciones.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ContratosListaEnvios.h ${CMAKE_CURRENT_LIST_DIR}/ContratosListaEnvios.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MostrarDatosContrato.h ${CMAKE_CURRENT_LIST_DIR}/MostrarDatosContrato.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CancelarContratosFechas.h ${CMAKE_CURRENT_LIST_DIR}/CancelarContratosFechas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CancelarContrato.h ${CMAKE_CURRENT_LIST_DIR}/CancelarContrato.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MostrarDatosFichaContratos.h ${CMAKE_CURRENT_LIST_DIR}/MostrarDatosFichaContratos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MostrarExtractoVencimientos.h ${CMAKE_CURRENT_LIST_DIR}/MostrarExtractoVencimientos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MostrarEnviosDatos.h ${CMAKE_CURRENT_LIST_DIR}/MostrarEnviosDatos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MostrarEnviosVacaciones.h ${CMAKE_CURRENT_LIST_DIR}/MostrarEnviosVacaciones.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MostrarTextoFactura.h ${CMAKE_CURRENT_LIST_DIR}/MostrarTextoFactura.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FacturarVencimiento.h ${CMAKE_CURRENT_LIST_DIR}/FacturarVencimiento.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VerAlbaranVenta.h ${CMAKE_CURRENT_LIST_DIR}/VerAlbaranVenta.cpp)
# The statistics categories and their quick add.
target_sources(modulo_contratos PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/MantenimientoCategoriasEstadisticas.h ${CMAKE_CURRENT_LIST_DIR}/MantenimientoCategoriasEstadisticas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AltaRapidaCatEstadisticas.h ${CMAKE_CURRENT_LIST_DIR}/AltaRapidaCatEstadisticas.cpp)
# The component library's own maintenance form.
target_sources(modulo_contratos PRIVATE ${CMAKE_CURRENT_LIST_DIR}/qvForm.h ${CMAKE_CURRENT_LIST_DIR}/qvForm.cpp)
