# The lookup edit, its search window and the article search window.
target_sources(qvlib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/qvScan.h ${CMAKE_CURRENT_LIST_DIR}/qvScan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qvScanComun.h ${CMAKE_CURRENT_LIST_DIR}/qvScanComun.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qvScanArticulos.h ${CMAKE_CURRENT_LIST_DIR}/qvScanArticulos.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrevColsScan.h ${CMAKE_CURRENT_LIST_DIR}/PrevColsScan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qvDBEditLookupSrc.h ${CMAKE_CURRENT_LIST_DIR}/qvDBEditLookupSrc.cpp)
