# Computes one workbook with ombry and compares the printed sheet with the
# expected one. Fails on any difference, on a non-zero exit status, and on
# anything written to standard error.
execute_process(COMMAND ${OMBRY} ${BOOK}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ombry ${BOOK} exited with ${rc}\n${err}")
endif()
if(NOT err STREQUAL "")
  message(FATAL_ERROR "ombry ${BOOK} wrote to standard error:\n${err}")
endif()
file(READ ${EXPECTED} expected)
if(NOT out STREQUAL expected)
  file(WRITE ${BOOK}.actual "${out}")
  message(FATAL_ERROR "ombry ${BOOK}: the sheet differs from ${EXPECTED}; see ${BOOK}.actual")
endif()
