# SPDX-License-Identifier: Apache-2.0
# cmake -DGZIP=PROGRAM -DINPUT=FILE -DOUTPUT=FILE.gz
#       [-DSCDOC=PROGRAM -DVERSION=VERSION] -P doc_file.cmake
# A gzipped file of the installed documentation. With SCDOC, INPUT is the
# scdoc source of a manual page: its @VERSION@ is filled in and scdoc makes
# the page (dated from SOURCE_DATE_EPOCH when that is set). gzip -9n keeps
# the name and the time out of the header, so the same text gives the same
# bytes.
cmake_minimum_required(VERSION 3.25)
string(REGEX REPLACE "\\.gz$" "" plain ${OUTPUT})
if(SCDOC)
  file(READ ${INPUT} text)
  string(CONFIGURE "${text}" text @ONLY)
  file(WRITE ${plain}.scd "${text}")
  execute_process(COMMAND ${SCDOC} INPUT_FILE ${plain}.scd OUTPUT_FILE ${plain}
    RESULT_VARIABLE failed ERROR_VARIABLE why)
  if(failed)
    message(FATAL_ERROR "${INPUT}: scdoc: ${why}")
  endif()
else()
  configure_file(${INPUT} ${plain} COPYONLY)
endif()
execute_process(COMMAND ${GZIP} -9nc ${plain} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${plain}: gzip failed")
endif()
