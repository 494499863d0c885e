# Report templates: the listing-type registry, the template store with its copy
# dialogs, the print dialogs, the global export file and the preview's settings.
target_sources(modulo_datos PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TiposListado.h ${CMAKE_CURRENT_LIST_DIR}/TiposListado.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModuloDatosInformes.h ${CMAKE_CURRENT_LIST_DIR}/ModuloDatosInformes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModuloDatosInformesMotor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CopiarPlantilla.h ${CMAKE_CURRENT_LIST_DIR}/CopiarPlantilla.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImprimirListado.h ${CMAKE_CURRENT_LIST_DIR}/ImprimirListado.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImprimirFormulario.h ${CMAKE_CURRENT_LIST_DIR}/ImprimirFormulario.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExportacionPlantillas.h ${CMAKE_CURRENT_LIST_DIR}/ExportacionPlantillas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ListaDireccionesEMail.h ${CMAKE_CURRENT_LIST_DIR}/ListaDireccionesEMail.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DemoPlantillas.h ${CMAKE_CURRENT_LIST_DIR}/DemoPlantillas.cpp)
target_link_libraries(modulo_datos PUBLIC plataforma_informes)
