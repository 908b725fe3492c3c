# Turns files into C++ byte arrays at build time, optionally brotli-compressed.
#   kovel_embed(OUT_VAR SYMBOL_PREFIX prefix COMPRESS|RAW FILES name=path ...)
# Each file becomes `extern const unsigned char <prefix>_<name>[]` and
# `extern const std::size_t <prefix>_<name>_size` in the namespace kovel::embedded.
set(KOVEL_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_file.cmake)

function(kovel_embed out_var)
  cmake_parse_arguments(ARG "COMPRESS;RAW" "SYMBOL_PREFIX" "FILES" ${ARGN})
  set(sources)
  foreach(entry IN LISTS ARG_FILES)
    string(REPLACE "=" ";" parts "${entry}")
    list(GET parts 0 name)
    list(GET parts 1 path)
    set(symbol "${ARG_SYMBOL_PREFIX}_${name}")
    set(input "${path}")
    if(ARG_COMPRESS)
      set(input "${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.br")
      add_custom_command(OUTPUT "${input}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/embedded"
        COMMAND ${BROTLI_TOOL} --quality=11 --force --no-copy-stat "--output=${input}" "${path}"
        DEPENDS "${path}" VERBATIM)
    endif()
    set(output "${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp")
    add_custom_command(OUTPUT "${output}"
      COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol}
              -P ${KOVEL_EMBED_SCRIPT}
      DEPENDS "${input}" ${KOVEL_EMBED_SCRIPT} VERBATIM)
    list(APPEND sources "${output}")
  endforeach()
  set(${out_var} ${sources} PARENT_SCOPE)
endfunction()
