# The column-choosing export of a list to an Excel workbook (window and writer).
find_package(PkgConfig REQUIRED)
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
target_sources(qvlib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/qvExportadorExcel.h ${CMAKE_CURRENT_LIST_DIR}/qvExportadorExcel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExportacionExcell.h ${CMAKE_CURRENT_LIST_DIR}/ExportacionExcell.cpp)
target_link_libraries(qvlib PRIVATE PkgConfig::XLSXWRITER)
