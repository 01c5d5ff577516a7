# The installer's two build settings, handed to the code through a generated header
# (build_settings.h, on every target's include path):
#   TM_PAYLOAD_PASSWORD      the password the payload archive is encrypted with and
#                            the installer extracts it with
#   TM_NETWORK_NOTES_ORIGIN  scheme and host of the maker's web server that serves
#                            the network installation notes
set(TM_PAYLOAD_PASSWORD "wirpolaneg" CACHE STRING "Password of the installer's payload archive")
set(TM_NETWORK_NOTES_ORIGIN "https://www.corvane.example" CACHE STRING
    "Scheme and host of the web server with the network installation notes")

# Both end up inside C string literals and on tool command lines: keep them plain.
if(NOT TM_PAYLOAD_PASSWORD MATCHES "^[A-Za-z0-9]+$")
  message(FATAL_ERROR "TM_PAYLOAD_PASSWORD must be letters and digits only")
endif()
if(NOT TM_NETWORK_NOTES_ORIGIN MATCHES "^https?://[A-Za-z0-9.-]+(:[0-9]+)?$")
  message(FATAL_ERROR "TM_NETWORK_NOTES_ORIGIN must be a scheme and host, like https://www.corvane.example")
endif()

set(TM_NETWORK_NOTES_PATH "/help/networking/network-install-notes.html")
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in ${CMAKE_BINARY_DIR}/generated/build_settings.h @ONLY)
include_directories(${CMAKE_BINARY_DIR}/generated)
