# Compiles a source of faulty rows once per case: case 0 must compile, cases 1 to CASES must fail,
# and fail because the row check refused the row (MARKER, the name of the function whose call is
# the refusal, in the compiler's message), not for any other reason.
# -DCXX=compiler -DSOURCE=rows.cpp -DINCLUDE=project root -DCASES=n -DMARKER=name
foreach(case RANGE 0 ${CASES})
  execute_process(
    COMMAND ${CXX} -std=c++20 -fsyntax-only -I${INCLUDE} -DZRK_ROW_CASE=${case} ${SOURCE}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  if(case EQUAL 0)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "the sound rows do not compile:\n${output}")
    endif()
  elseif(result EQUAL 0)
    message(FATAL_ERROR "case ${case}: a faulty row compiled")
  elseif(NOT output MATCHES "${MARKER}")
    message(FATAL_ERROR "case ${case}: failed, but not through the row check:\n${output}")
  else()
    message(STATUS "case ${case}: refused")
  endif()
endforeach()
