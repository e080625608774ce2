# Makes the distribution's archive and the source file of its digest.
#   cmake -DFILES=a|b|... -DARCHIVE=path/ZEB.EXE -DDIGEST_SOURCE=path.cpp -P make_payload.cmake
# FILES are the files to pack; each becomes a member under its base name. The
# archive is a plain ustar archive written by tar, with no owner names, a
# fixed time and the files in the order given.
string(REPLACE "|" ";" files "${FILES}")
get_filename_component(archive_dir "${ARCHIVE}" DIRECTORY)
set(stage "${archive_dir}/.payload")
file(REMOVE_RECURSE "${stage}")
file(MAKE_DIRECTORY "${stage}")
set(names)
foreach(f IN LISTS files)
  get_filename_component(name "${f}" NAME)
  file(COPY_FILE "${f}" "${stage}/${name}")
  list(APPEND names "${name}")
endforeach()
execute_process(
  COMMAND tar --format=ustar --owner=0 --group=0 --numeric-owner --mtime=@0
          --mode=u+rw,go+r -cf "${ARCHIVE}" -C "${stage}" ${names}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "tar could not make ${ARCHIVE}")
endif()
file(REMOVE_RECURSE "${stage}")
file(SHA256 "${ARCHIVE}" digest)
file(WRITE "${DIGEST_SOURCE}.new"
  "#include \"installer/payload_digest.h\"\n\nnamespace installer {\n\n"
  "extern const char kPayloadSha256[] = \"${digest}\";\n\n}  // namespace installer\n")
file(COPY_FILE "${DIGEST_SOURCE}.new" "${DIGEST_SOURCE}" ONLY_IF_DIFFERENT)
file(REMOVE "${DIGEST_SOURCE}.new")
