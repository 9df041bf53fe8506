# Compiles gettext catalogues: every "<po_root>/<lang>.po" becomes
# "<out_root>/<lang>/LC_MESSAGES/default.mo", built by the target <target>.
# msgfmt --check refuses a catalogue whose header or format strings are broken.
#
#   corvale_add_catalogues(<target> <po_root> <out_root>)
find_program(MSGFMT_EXECUTABLE msgfmt REQUIRED)

function(corvale_add_catalogues target po_root out_root)
  file(GLOB po_files CONFIGURE_DEPENDS "${po_root}/*.po")
  set(outputs "")
  foreach(po ${po_files})
    get_filename_component(lang "${po}" NAME_WE)
    set(mo "${out_root}/${lang}/LC_MESSAGES/default.mo")
    add_custom_command(
      OUTPUT "${mo}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${out_root}/${lang}/LC_MESSAGES"
      COMMAND "${MSGFMT_EXECUTABLE}" --check -o "${mo}" "${po}"
      DEPENDS "${po}"
      COMMENT "Compiling the ${lang} catalogue")
    list(APPEND outputs "${mo}")
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()
