# Stops configuration unless URL is an https origin, or an http origin on a loopback host.
function(vellumo_check_service_url url)
  set(host_re "[A-Za-z0-9.-]+|\\[[0-9A-Fa-f:.]+\\]")
  if(url MATCHES "^https://(${host_re})(:[0-9]+)?/?$")
    return()
  endif()
  if(url MATCHES "^http://(127\\.0\\.0\\.1|localhost|\\[::1\\])(:[0-9]+)?/?$")
    return()
  endif()
  message(FATAL_ERROR
    "VELLUMO_SERVICE_URL must be an https origin (https://host[:port]), or an http origin on a "
    "loopback host (127.0.0.1, [::1], localhost) for development; got '${url}'.")
endfunction()
