# A library exports its own headers and nothing else: its users get a folder
# of the build that holds, under the folder its includes spell ("platform/",
# "shell/gtk/", "shared-signin/src/net/"), one link for each of its headers.
# The folders are real, so "platform/../file_manager/x.h" climbs only inside
# the exported folder, where no other library's header lies; a subfolder with
# a CMakeLists.txt of its own is another library's and is left out. An
# include of a library that a target does not link then fails to compile, so
# a layer cannot reach upward by accident. The folder is made anew at each
# configure, and a header added or removed configures again.
#   kovel_export_headers(TARGET INCLUDE_NAME SOURCE_FOLDER)
function(kovel_export_headers target include_name source_folder)
  set(exported ${CMAKE_BINARY_DIR}/exported/${target})
  file(REMOVE_RECURSE ${exported})
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${source_folder}
    ${source_folder}/*.h ${source_folder}/*.hpp ${source_folder}/*.inc)
  file(GLOB_RECURSE libraries CONFIGURE_DEPENDS RELATIVE ${source_folder} ${source_folder}/*/CMakeLists.txt)
  list(TRANSFORM libraries REPLACE "CMakeLists.txt$" "")
  foreach(header IN LISTS headers)
    set(own TRUE)
    foreach(library IN LISTS libraries)
      string(FIND "${header}" "${library}" at)
      if(at EQUAL 0)
        set(own FALSE)
      endif()
    endforeach()
    if(own)
      set(link ${exported}/${include_name}/${header})
      get_filename_component(link_folder ${link} DIRECTORY)
      file(MAKE_DIRECTORY ${link_folder})
      file(CREATE_LINK ${source_folder}/${header} ${link} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC ${exported})
  set_property(TARGET ${target} PROPERTY KOVEL_INCLUDE_NAME ${include_name})
  set_property(GLOBAL APPEND PROPERTY KOVEL_EXPORTING_LIBRARIES ${target})
endfunction()
