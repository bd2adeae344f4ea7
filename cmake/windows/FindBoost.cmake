# Boost for the Windows cross build: Debian's header-only Boost, seen through a folder that holds
# only boost/, so that no Linux system header comes along.
set(_nolt_boost_headers /usr/include/boost)
if(NOT EXISTS ${_nolt_boost_headers}/version.hpp)
  set(Boost_FOUND FALSE)
  if(Boost_FIND_REQUIRED)
    message(FATAL_ERROR "Boost headers not found in /usr/include/boost (apt-get install libboost-dev)")
  endif()
  return()
endif()
set(_nolt_boost_root ${CMAKE_BINARY_DIR}/windows-deps/boost-include)
if(NOT EXISTS ${_nolt_boost_root}/boost)
  file(MAKE_DIRECTORY ${_nolt_boost_root})
  file(CREATE_LINK ${_nolt_boost_headers} ${_nolt_boost_root}/boost SYMBOLIC)
endif()
if(NOT TARGET Boost::headers)
  add_library(Boost::headers INTERFACE IMPORTED GLOBAL)
  # Asio on Windows wants the Windows version named and Winsock linked.
  set_target_properties(Boost::headers PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${_nolt_boost_root}
    INTERFACE_COMPILE_DEFINITIONS "_WIN32_WINNT=0x0A00;BOOST_ASIO_NO_DEPRECATED"
    INTERFACE_LINK_LIBRARIES "ws2_32;mswsock")
endif()
set(Boost_FOUND TRUE)
