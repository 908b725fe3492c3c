# A library exports its own headers and nothing else: its users get a folder
# of the build that holds one link, named as their includes spell the
# library's folder ("platform/...", "shared-signin/src/..."), to that folder.
# An include of a library that a target does not link then fails to compile,
# so a layer cannot reach upward by accident.
#   kovel_export_headers(TARGET INCLUDE_NAME SOURCE_FOLDER)
function(kovel_export_headers target include_name source_folder)
  set(exported ${CMAKE_BINARY_DIR}/exported/${target})
  get_filename_component(link_parent ${exported}/${include_name} DIRECTORY)
  file(MAKE_DIRECTORY ${link_parent})
  file(CREATE_LINK ${source_folder} ${exported}/${include_name} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${exported})
endfunction()
