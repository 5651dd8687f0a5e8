# Removes every file named in an install manifest (one path a line, as
# "cmake --install" writes it), then the documentation folder (the one that
# held README.md) and its docs/ when they are left empty; the other folders are shared with
# other packages. The manifest holds the paths without DESTDIR, so the same
# DESTDIR as for the install must be set in the environment. Run with
# -DMANIFEST=<build folder>/install_manifest.txt.
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} does not exist (install from this build folder first).")
endif()

file(STRINGS "${MANIFEST}" installed)
foreach(path IN LISTS installed)
  set(file "$ENV{DESTDIR}${path}")
  if(IS_SYMLINK "${file}" OR EXISTS "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
    if(IS_SYMLINK "${file}" OR EXISTS "${file}")
      message(FATAL_ERROR "Could not remove ${file}")
    endif()
  else()
    message(STATUS "Already gone: ${file}")
  endif()
  if(file MATCHES "/README\\.md$")
    get_filename_component(docFolder "${file}" DIRECTORY)
  endif()
endforeach()

# rmdir removes a folder only when it is empty.
if(docFolder)
  execute_process(COMMAND rmdir "${docFolder}/docs" ERROR_QUIET)
  execute_process(COMMAND rmdir "${docFolder}" ERROR_QUIET)
endif()
