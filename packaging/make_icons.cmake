# Build step: the application icon from a picture of the show. The runner
# plays the lens part headless on its bundled sample and takes a screenshot
# (the 1600x1200 picture a person sees); make_icons cuts the right-hand globe
# out of it and scales it to each icon size.
#   -DLANTERNS= -DMAKE_ICONS= the two programs
#   -DWORK= a scratch folder   -DOUT= where lanterns-SIZE.png go   -DSIZES= the sizes
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
# Six seconds in, the right globe shows a lantern on the moor.
execute_process(
  COMMAND ${LANTERNS} run lenses --headless --no-player --screenshot-at 6 --key-at 6.1
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE said)
file(GLOB screenshots ${WORK}/lanterns-*.png)
list(LENGTH screenshots count)
if(failed OR NOT count EQUAL 1)
  message(FATAL_ERROR "icon: the runner's screenshot failed: ${said}")
endif()
# The right half of the screenshot holds the right globe alone.
execute_process(COMMAND ${MAKE_ICONS} ${screenshots} 800 0 800 1200 ${OUT} ${SIZES}
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "icon: make_icons failed")
endif()
file(REMOVE_RECURSE ${WORK})
