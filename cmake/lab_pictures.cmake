# The pictures of the README's "Learning with the trace", made from the
# committed trace of tlslant in the faces of docs/pictures/fonts.conf:
#   cmake -DSOURCE=<source root> -DWORK=<scratch folder> -DCOMPARE=<typelab-compare> -P lab_pictures.cmake
# docs/pictures/lab/tlslant-compare.png: the trace against its README
# edit, the 45-degree line's shear (70,70) made (70,-70).
foreach(var SOURCE WORK COMPARE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "lab_pictures.cmake needs -D${var}=...")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/home" "${SOURCE}/docs/pictures/lab")
file(READ "${SOURCE}/docs/traces/tlslant.trace" trace)
string(REPLACE "\nGpiSetCharShear (70,70) -> 1" "\nGpiSetCharShear (70,-70) -> 1" edited "${trace}")
if(edited STREQUAL trace)
  message(FATAL_ERROR "docs/traces/tlslant.trace has no line GpiSetCharShear (70,70) -> 1 to edit")
endif()
file(WRITE "${WORK}/tlslant-edited.trace" "${edited}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env --unset=TYPELAB_TRACE --unset=DISPLAY "HOME=${WORK}/home"
          "XDG_CONFIG_HOME=${WORK}/home/config" "XDG_CACHE_HOME=${WORK}/home/cache"
          "FONTCONFIG_FILE=${SOURCE}/docs/pictures/fonts.conf"
          "${COMPARE}" "${SOURCE}/docs/traces/tlslant.trace" "${WORK}/tlslant-edited.trace"
          --output "${SOURCE}/docs/pictures/lab/tlslant-compare.png"
  RESULT_VARIABLE result OUTPUT_QUIET)
# 1: the runs differ, as they should.
if(NOT result EQUAL 1)
  message(FATAL_ERROR "typelab-compare of tlslant and its edit: exit ${result}")
endif()
message(STATUS "docs/pictures/lab/tlslant-compare.png")
