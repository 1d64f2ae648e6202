# One level driven by the autopilot from a fresh store, as a ctest of its own:
#   cmake -DHAZARDRUN=path -DLEVEL=N -DDATA_DIR=dir [-DSECONDS=s] [-DEXPECT=unfinished] -P run_level.cmake
# Passes when `hazardrun --headless --autopilot --level N` exits 0 with "level N: level complete" and
# the level unlocked the next one. With EXPECT=unfinished the run (cut short by SECONDS) must instead
# exit 1 and say the level was not finished.
cmake_minimum_required(VERSION 3.25)
foreach(var HAZARDRUN LEVEL DATA_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_level.cmake: -D${var}=... is missing")
  endif()
endforeach()
if(NOT DEFINED SECONDS)
  set(SECONDS 300)
endif()
math(EXPR index "${LEVEL} - 1")

# The store of an earlier run would carry coins, unlocks and the selected car over.
file(REMOVE_RECURSE ${DATA_DIR})

# The player reached this level just now: finishing it unlocks the next one.
foreach(key_value "UnlockLevel;${index}" "SelectedCar;0")
  list(GET key_value 0 key)
  list(GET key_value 1 value)
  execute_process(COMMAND ${HAZARDRUN} --data-dir ${DATA_DIR} --quiet prefs set ${key} int ${value}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "prefs set ${key} ${value}: status ${rc}\n${out}")
  endif()
endforeach()

execute_process(COMMAND ${HAZARDRUN} --headless --autopilot --level ${LEVEL} --seconds ${SECONDS}
                        --data-dir ${DATA_DIR} --quiet
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
file(REMOVE_RECURSE ${DATA_DIR})

if(EXPECT STREQUAL "unfinished")
  if(NOT rc EQUAL 1 OR NOT out MATCHES "level ${LEVEL}: not finished")
    message(FATAL_ERROR "level ${LEVEL} cut short after ${SECONDS} s: expected status 1 and \"not finished\", "
                        "got status ${rc}")
  endif()
  return()
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "level ${LEVEL}: the autopilot did not finish it (status ${rc})")
endif()
if(NOT out MATCHES "level ${LEVEL}: level complete")
  message(FATAL_ERROR "level ${LEVEL}: status 0 but no \"level complete\" in the report")
endif()
if(NOT out MATCHES "\"UnlockLevel\" afterwards: ${LEVEL}\n")
  message(FATAL_ERROR "level ${LEVEL}: finished, but \"UnlockLevel\" is not ${LEVEL} afterwards")
endif()
