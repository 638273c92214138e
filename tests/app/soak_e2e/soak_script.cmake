# Writes the soak's main movie script (tests/app/CMakeLists.txt calls it at configure time).
#   vz_write_soak_script(<file> <child movie path> SHORT <phases> <cycles> LONG <phases> <cycles>)
# Each phase runs its cycles without a pause, then sets the application title "soak pause N"
# (N from 1) and waits, so the driver reads the memory while nothing happens. The short phases
# come first: the default test reads their pauses and closes the application; the long soak reads
# every pause.
function(vz_write_soak_script file child short_phases short_cycles long_phases long_cycles)
  set(caption "A menu item of the soak with a caption long enough to need storage of its own")
  set(text "function PELKAS3EVENTCALLBACK <string></string>\npelk pelk.flash9ready 000000\n")
  string(APPEND text "wait 1000\n")
  math(EXPR phases "${short_phases} + ${long_phases}")
  set(cycle_number 0)
  foreach(phase RANGE 1 ${phases})
    if(phase GREATER short_phases)
      set(cycles ${long_cycles})
    else()
      set(cycles ${short_cycles})
    endif()
    foreach(unused RANGE 1 ${cycles})
      math(EXPR cycle_number "${cycle_number} + 1")
      set(n ${cycle_number})
      string(APPEND text
        "pelk pelk.Application.settitle 000000 \"soak cycle ${n}\"\n"
        "pelk pelk.Application.Timer.start 000000 7 60000 true\n"
        "pelk pelk.Application.Timer.start 000000 8 60000 false\n"
        "pelk pelk.Application.Timer.stop 000000 7\n"
        "pelk pelk.Application.Timer.stopAll 000000\n"
        "pelk pelk.Menu.Main.addMenu 000000 Soak\n"
        "repeat 40 pelk pelk.Menu.Main.addMenuItem 000000 Soak \"${caption}\"\n"
        "pelk pelk.Menu.Main.addMenuSeparator 000000 Soak\n"
        "pelk pelk.Menu.Main.removeMenuItem 000000 Soak \"${caption}\"\n"
        "pelk pelk.Menu.Main.removeMenu 000000 Soak\n"
        "pelk pelk.Menu.Tray.showTrayIcon 000000\n"
        "pelk pelk.Menu.Tray.seticonHint 000000 \"soak cycle ${n}\"\n"
        "pelk pelk.Menu.Tray.addMenuItem 000000 \"A tray item of soak cycle ${n}\"\n"
        "pelk pelk.Menu.Tray.removeMenuItem 000000 \"A tray item of soak cycle ${n}\"\n"
        "pelk pelk.Menu.Tray.removeTrayIcon 000000\n"
        "pelk pelk.Menu.Context.addMenuItem 000000 \"A context item of soak cycle ${n}\"\n"
        "pelk pelk.Menu.Context.removeMenuItem 000000 \"A context item of soak cycle ${n}\"\n"
        "pelk pelk.Application.createForm 000000 soak${n} standard ${child} 560 40 120 90\n"
        "pelk pelk.Forms.settitle 000000 soak${n} \"soak child ${n}\"\n"
        "pelk pelk.Forms.close 000000 soak${n}\n")
    endforeach()
    string(APPEND text "pelk pelk.Application.settitle 000000 \"soak pause ${phase}\"\nwait 3000\n")
  endforeach()
  string(APPEND text "pelk pelk.Application.settitle 000000 \"soak done\"\nwait 600000\n")
  file(WRITE ${file}.new "${text}")
  # Rewritten only when it changed, so that a configure run does not rebuild the movie.
  configure_file(${file}.new ${file} COPYONLY)
endfunction()
