# The one warning list of the tree, for every target of ours (the fuzz
# targets included). Warnings become errors only with TOLVERING_WERROR,
# which our scripts and CI turn on; a consumer's build is never held to
# them. Toolkit headers come in as system headers through their imported
# targets and are not held to this either.
option(TOLVERING_WERROR "Treat warnings as errors in the project's own targets" OFF)

set(TOLVERING_WARNING_FLAGS
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
  -Wnon-virtual-dtor -Wold-style-cast)
if(TOLVERING_WERROR)
  list(APPEND TOLVERING_WARNING_FLAGS -Werror)
endif()

function(tolvering_warnings target)
  target_compile_options(${target} PRIVATE ${TOLVERING_WARNING_FLAGS})
endfunction()
