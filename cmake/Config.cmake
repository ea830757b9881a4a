# vzk_generate_cfg(NAME <name> SOURCE <text file> [DEPENDS <included files>...])
# Builds ${VZK_ROOT_DIR}/cfg/<name>.cfg from a load text in the repo with cfgtool. The
# database is built fresh under a temporary name and renamed over the old one, so a
# failed load never leaves a half-built file in the installation tree. Relative
# #include lines are read from the folder of the text.
function(vzk_generate_cfg)
  cmake_parse_arguments(G "" "NAME;SOURCE" "DEPENDS" ${ARGN})
  if(NOT G_NAME OR NOT G_SOURCE)
    message(FATAL_ERROR "vzk_generate_cfg needs NAME and SOURCE")
  endif()
  get_filename_component(src ${G_SOURCE} ABSOLUTE)
  get_filename_component(srcdir ${src} DIRECTORY)
  set(out ${VZK_ROOT_DIR}/cfg/${G_NAME}.cfg)
  set(tmp ${CMAKE_BINARY_DIR}/cfggen/${G_NAME}.cfg.tmp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/cfggen
    COMMAND ${CMAKE_COMMAND} -E rm -f ${tmp}
    COMMAND $<TARGET_FILE:cfgtool> ${tmp} ${src}
    COMMAND ${CMAKE_COMMAND} -E rename ${tmp} ${out}
    WORKING_DIRECTORY ${srcdir}
    DEPENDS cfgtool ${src} ${G_DEPENDS}
    COMMENT "Generating cfg/${G_NAME}.cfg from ${G_SOURCE}"
    VERBATIM)
  add_custom_target(cfg_${G_NAME} ALL DEPENDS ${out})
endfunction()
