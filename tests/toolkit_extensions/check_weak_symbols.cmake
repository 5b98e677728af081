# Fails unless every name in NAMES is defined in LIBRARY as a weak symbol
# ("W" in nm's listing) and nowhere as a strong one.
# cmake -DNM=... -DLIBRARY=... -DNAMES="a;b" -P check_weak_symbols.cmake
execute_process(COMMAND ${NM} ${LIBRARY}
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} ${LIBRARY} failed: ${status}")
endif()
set(failed FALSE)
foreach(name IN LISTS NAMES)
  if(NOT listing MATCHES "[0-9a-fA-F]+ W ${name}\n")
    message(SEND_ERROR "${name} is not a weak symbol of ${LIBRARY}")
    set(failed TRUE)
  endif()
  if(listing MATCHES "[0-9a-fA-F]+ [TtDdBbRr] ${name}\n")
    message(SEND_ERROR "${name} has a strong definition in ${LIBRARY}")
    set(failed TRUE)
  endif()
endforeach()
if(NOT failed)
  message(STATUS "weak: ${NAMES}")
endif()
