# SPDX-License-Identifier: Apache-2.0
# wrench_compile_forms(OUT_VAR OUTPUT_DIR SOURCE...): formc builds each
# SOURCE (NAME.form) into OUTPUT_DIR/NAME.AID, the name in capitals as the
# runtime folds it; OUT_VAR receives the list of form files.
function(wrench_compile_forms out_var output_dir)
  set(files)
  foreach(source ${ARGN})
    get_filename_component(stem ${source} NAME_WE)
    string(TOUPPER ${stem} name)
    set(form ${output_dir}/${name}.AID)
    # Ninja makes an output's folder before running its command; the
    # Makefile generator does not.
    add_custom_command(OUTPUT ${form}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
      COMMAND formc build ${source} -o ${form} --strict
      DEPENDS formc ${source}
      COMMENT "formc build ${stem}.form"
      VERBATIM)
    list(APPEND files ${form})
  endforeach()
  set(${out_var} ${files} PARENT_SCOPE)
endfunction()
