# Run by CPack in the tree it installed, before it packs it: the files as a Debian package
# wants them (and the .tar.gz of the same tree): the page and the changelog compressed with
# gzip -9n (no name, no time: the same bytes from every build), the copyright beside the README,
# and lintian's word on the one tag that cannot hold for a package built outside Debian.
# The program is stripped by CPack itself (CPACK_STRIP_FILES).
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
if(NOT IS_DIRECTORY "${root}/usr")
  set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}")
endif()
set(doc "${root}/usr/share/doc/dutybell")
file(COPY "${CPACK_DUTYBELL_COPYRIGHT}" DESTINATION "${doc}")
file(COPY "${CPACK_DUTYBELL_CHANGELOG}" DESTINATION "${doc}")
file(COPY "${CPACK_DUTYBELL_OVERRIDES}" DESTINATION "${root}/usr/share/lintian/overrides")
file(RENAME "${root}/usr/share/lintian/overrides/lintian-overrides"
  "${root}/usr/share/lintian/overrides/dutybell")
foreach(file "${root}/usr/share/man/man1/dutybell.1" "${doc}/changelog.Debian")
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip -9n ${file} failed")
  endif()
endforeach()
