# Fails unless every name in NAMES is defined in the archive LIBRARY as a
# weak symbol ("W" in nm's listing) and nowhere there as a strong one, each
# in a member of its own (one that defines none of the other names), and
# unless no archive in the optional list ELSEWHERE defines any of them. A
# member of its own is what lets a library earlier on the link line that
# defines a name keep it: the linker then has no reason to take the member.
# cmake -DNM=... -DLIBRARY=... -DNAMES="a;b" [-DELSEWHERE="x.a;y.a"]
#   -P check_weak_symbols.cmake
cmake_minimum_required(VERSION 3.22)

function(nm_listing library out)
  execute_process(COMMAND ${NM} ${library}
    OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} ${library} failed: ${status}")
  endif()
  set(${out} "${listing}" PARENT_SCOPE)
endfunction()

nm_listing(${LIBRARY} listing)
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

# nm lists an archive member by member, each under a line "member.o:".
string(REPLACE "\n" ";" lines "${listing}")
set(member "")
foreach(line IN LISTS lines)
  if(line MATCHES "^(.+):$")
    set(member "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] ([A-Za-z0-9_]+)$")
    set(symbol "${CMAKE_MATCH_1}")
    if(symbol IN_LIST NAMES)
      list(APPEND defined_in_${member} ${symbol})
      list(APPEND members_of_${symbol} ${member})
    endif()
  endif()
endforeach()
foreach(name IN LISTS NAMES)
  list(LENGTH members_of_${name} count)
  if(NOT count EQUAL 1)
    message(SEND_ERROR "${name} is defined in ${count} members of ${LIBRARY}: ${members_of_${name}}")
    set(failed TRUE)
    continue()
  endif()
  list(LENGTH defined_in_${members_of_${name}} count)
  if(NOT count EQUAL 1)
    message(SEND_ERROR "${members_of_${name}} of ${LIBRARY} defines ${defined_in_${members_of_${name}}}, not ${name} alone")
    set(failed TRUE)
  endif()
endforeach()

foreach(other IN LISTS ELSEWHERE)
  nm_listing(${other} other_listing)
  foreach(name IN LISTS NAMES)
    if(other_listing MATCHES "[0-9a-fA-F]+ [A-Za-z] ${name}\n")
      message(SEND_ERROR "${name} is defined in ${other} too")
      set(failed TRUE)
    endif()
  endforeach()
endforeach()

if(NOT failed)
  message(STATUS "weak, one member each: ${NAMES}")
endif()
