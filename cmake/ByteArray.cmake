# Helpers shared by the build-time embedding scripts (EmbedAssets.cmake, EmbedBlob.cmake).

include_guard(GLOBAL)

# Reads `path` and sets `out` to a C++ initializer list body of its bytes, sixteen per line, and
# `out_size` to the byte count. An empty file stops the script: C++ has no zero-length arrays.
function(vellumo_bytes_as_cxx path out out_size)
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" digits)
  if(digits EQUAL 0)
    message(FATAL_ERROR "cannot embed the empty file ${path}")
  endif()
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f])"
                       "\\1\n" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
  string(REGEX REPLACE "\n$" "" body "${body}")
  string(REPLACE "\n" "\n    " body "${body}")
  set(${out} "    ${body}" PARENT_SCOPE)
  set(${out_size} "${size}" PARENT_SCOPE)
endfunction()

# Writes `content` to `path` only when it differs, so that an unchanged table does not recompile.
function(vellumo_write_if_changed path content)
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${content}")
endfunction()
