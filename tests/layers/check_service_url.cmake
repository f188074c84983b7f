# Runs the build's service-origin check on one URL. Usage:
#   cmake -DURL=<url> -P check_service_url.cmake
# Succeeds when the build would accept URL; fails with the build's message otherwise.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ServiceUrl.cmake)
vellumo_check_service_url("${URL}")
message(STATUS "accepted: ${URL}")
