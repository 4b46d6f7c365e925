#!/bin/sh
# Launcher of the stand-in Vivado (a tclsh program, see vivado.tcl). The
# setting "Vivado/Path" names the folder that holds vivado.bat; on Linux the
# launcher is this shell script. The design it shows is the file named by
# ZAR_VIVADO_DESIGN, else demo-design.tcl beside it.
here=$(cd "$(dirname "$0")" && pwd)
exec tclsh "$here/vivado.tcl" "$@"
