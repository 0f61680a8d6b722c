# Install rules of one program of the project: the binary, its manual page and its shell completions.
include(GNUInstallDirs)

# Directories are created rwxr-xr-x whatever the umask, as packages expect.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# mojisift_install_program(NAME): installs the target NAME and, where they exist,
#   man/NAME.1                  -> share/man/man1/NAME.1.gz (compressed at build time)
#   completions/NAME.bash       -> share/bash-completion/completions/NAME
#   completions/_NAME           -> share/zsh/vendor-completions/_NAME
#   completions/NAME.fish       -> share/fish/vendor_completions.d/NAME.fish
# A second program calls it with its own name and adds its files beside mojisift's.
function(mojisift_install_program name)
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  set(page ${PROJECT_SOURCE_DIR}/man/${name}.1)
  if(EXISTS ${page})
    find_program(MOJISIFT_GZIP gzip REQUIRED)
    set(packed ${PROJECT_BINARY_DIR}/man/${name}.1.gz)
    # -n: no name or time stamp, so the same page always packs to the same bytes.
    add_custom_command(OUTPUT ${packed}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
      COMMAND ${MOJISIFT_GZIP} -9n -c ${page} > ${packed}
      DEPENDS ${page} VERBATIM)
    add_custom_target(${name}_man ALL DEPENDS ${packed})
    install(FILES ${packed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()

  set(dir ${PROJECT_SOURCE_DIR}/completions)
  if(EXISTS ${dir}/${name}.bash)
    install(FILES ${dir}/${name}.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
            RENAME ${name})
  endif()
  if(EXISTS ${dir}/_${name})
    install(FILES ${dir}/_${name} DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
  endif()
  if(EXISTS ${dir}/${name}.fish)
    install(FILES ${dir}/${name}.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
  endif()
endfunction()
