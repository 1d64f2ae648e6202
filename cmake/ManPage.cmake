# Writes the manual page from the game's own --help, so the two never disagree:
#   cmake -DHAZARDRUN=path/to/hazardrun -DOUT=hazardrun.6.gz -DVERSION=x.y.z -P ManPage.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 ${HAZARDRUN} --help-all
                RESULT_VARIABLE rc OUTPUT_VARIABLE help ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "hazardrun --help-all: status ${rc}\n${err}")
endif()
# roff: a backslash is written \e, and a line must not start with . or '.
string(REPLACE "\\" "\\e" help "${help}")
string(REGEX REPLACE "\n([.'])" "\n\\\\&\\1" help "${help}")
string(TIMESTAMP today "%Y-%m-%d" UTC)
set(page ".TH HAZARDRUN 6 \"${today}\" \"hazardrun ${VERSION}\" \"Games\"
.SH NAME
hazardrun \\- drive an obstacle course of falling rocks, fire and stunts
.SH SYNOPSIS
.B hazardrun
[\\fIOPTIONS\\fR] [\\fISUBCOMMAND\\fR [\\fIARGS\\fR]]
.SH DESCRIPTION
The text below is what
.B hazardrun --help-all
prints.
.PP
.nf
${help}.fi
.SH FILES
.TP
.I $XDG_DATA_HOME/hazardrun/hazardrun/
(usually \\fI~/.local/share/hazardrun/hazardrun/\\fR): stored progress and settings (settings.db),
the log of the last start (hazardrun.log) and the one before it (hazardrun.log.1).
.SH EXIT STATUS
0 on success, 1 when a run failed (a level not finished, an expectation not met, no display),
2 for a usage error.
")
get_filename_component(dir ${OUT} DIRECTORY)
get_filename_component(name ${OUT} NAME_WE)
set(plain ${dir}/${name}.6)
file(WRITE ${plain} "${page}")
# As Debian wants manual pages: best compression, no time stamp in the gzip header.
execute_process(COMMAND gzip -9nc ${plain} OUTPUT_FILE ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip ${plain}: status ${rc}")
endif()
