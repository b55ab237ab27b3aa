# ravelstock_install_gzipped(<file> <destination>): installs <file>.gz, made
# with gzip -9n (no name, no time stamp) so that two builds give the same bytes,
# as Debian asks of manual pages and changelogs.
function(ravelstock_install_gzipped file destination)
  get_filename_component(name ${file} NAME)
  set(gzipped ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
  add_custom_command(OUTPUT ${gzipped}
    COMMAND sh -c "gzip -9n < \"$1\" > \"$2\"" gzip ${file} ${gzipped}
    DEPENDS ${file}
    VERBATIM)
  string(MAKE_C_IDENTIFIER "gzip_${name}" target)
  add_custom_target(${target} ALL DEPENDS ${gzipped})
  install(FILES ${gzipped} DESTINATION ${destination})
endfunction()
