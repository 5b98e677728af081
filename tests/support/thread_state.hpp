// What another thread of the test's process is doing, as the kernel sees
// it, for tests that must wait until a thread has come to a lock. Linux
// only. Any thread.
#pragma once

#include <string>

namespace Tolvering_Test {

// The kernel's id of the calling thread.
long This_Thread_Id();

// The id of a thread of this process whose name is `name`, 0 if none.
long Thread_Named(const std::string& name);

// Whether the thread `thread_id` of this process is blocked on a lock or a
// condition (inside the futex call), as opposed to running, sleeping for a
// time or in another system call.
bool Waits_On_A_Lock(long thread_id);

}
