# The delivery-note engine: note headers, billing one due date, the list of due dates to bill.
target_sources(modulo_datos PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/MotorFacturacion.h ${CMAKE_CURRENT_LIST_DIR}/MotorFacturacion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModuloDatosComunesAlbaranes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModuloDatosComunesFacturar.cpp)
# Owed CPI billed on delivery notes of their own, one unit each on the engine.
target_sources(modulo_datos PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AlbaranesIPC.h ${CMAKE_CURRENT_LIST_DIR}/AlbaranesIPC.cpp)
