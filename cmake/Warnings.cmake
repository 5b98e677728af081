# Warnings are errors in our own code. Toolkit headers come in as system
# headers through their imported targets and are not held to this.
function(tolvering_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Werror)
endfunction()
