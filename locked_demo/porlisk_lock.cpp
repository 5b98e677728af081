#include <gdk/gdk.h>
#include <glib.h>

#if defined(__SANITIZE_THREAD__)
#include <mutex>
#endif

#include "locked_demo/porlisk.hpp"

namespace Porlisk::Internal {

#if defined(__SANITIZE_THREAD__)
namespace {

// GDK's own lock is a GMutex, which GLib builds on futexes and atomics of
// its own that ThreadSanitizer cannot see: every change of a widget under
// the lock would be reported as a race with the GUI thread. In a
// ThreadSanitizer build the lock is this std::mutex instead, as plain and
// as little recursive as GDK's.
std::mutex& Visible_Lock() {
  static std::mutex lock;
  return lock;
}

void Enter_Visible_Lock() { Visible_Lock().lock(); }
void Leave_Visible_Lock() { Visible_Lock().unlock(); }

}
#endif

void Init_Threads() {
  // g_thread_init is kept for the order of start-up that porlisk follows;
  // since GLib 2.32 it does nothing and is marked deprecated.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  g_thread_init(nullptr);
#pragma GCC diagnostic pop
#if defined(__SANITIZE_THREAD__)
  gdk_threads_set_lock_functions(G_CALLBACK(Enter_Visible_Lock), G_CALLBACK(Leave_Visible_Lock));
#endif
  gdk_threads_init();
}

Gdk_Lock::Gdk_Lock() { gdk_threads_enter(); }

Gdk_Lock::~Gdk_Lock() { gdk_threads_leave(); }

Released_Gdk_Lock::Released_Gdk_Lock() { gdk_threads_leave(); }

Released_Gdk_Lock::~Released_Gdk_Lock() { gdk_threads_enter(); }

}
