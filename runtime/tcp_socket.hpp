// TCP client sockets of the run-time layer over POSIX: the local host's name,
// IPv4 name resolution, a move-only socket owner, and an abort signal that
// ends a pending connect from another thread. Any thread; one socket is used
// by one thread at a time, except Abort_Signal::Signal.
//
// A failing socket operation raises Socket_Error with the message
// "[code] description"; a failing name resolution raises Host_Error.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tolvering/runtime/errors.hpp"

namespace Runtime {

// A host name that cannot be resolved, or that has no IPv4 address.
class Host_Error : public Error {
 public:
  [[gnu::noinline]] explicit Host_Error(std::string message = {});
  const char* Name() const noexcept override { return "Host_Error"; }
};

// Raises the Socket_Error for the system error `code`: "[code] description".
[[noreturn]] void Raise_Socket_Error(int code);

// The name of the local host. Socket_Error when the system cannot give it.
std::string Host_Name();

// An IPv4 address in network byte order.
struct Inet_Address {
  std::uint32_t network_order = 0;
};

// The first IPv4 address of `host`. Host_Error when there is none.
Inet_Address Resolve_IPv4(const std::string& host);

// A one-shot wake-up for a connect that is pending on another thread. Once
// signalled it stays signalled. Signal: any thread.
class Abort_Signal {
 public:
  Abort_Signal();  // Socket_Error when the system has no descriptor left
  Abort_Signal(const Abort_Signal&) = delete;
  Abort_Signal& operator=(const Abort_Signal&) = delete;
  ~Abort_Signal();

  void Signal() noexcept;
  bool Is_Signalled() const noexcept;
  int Readable_Descriptor() const noexcept { return read_end_; }

 private:
  int read_end_ = -1;
  int write_end_ = -1;
};

using Deadline = std::chrono::steady_clock::time_point;

// Owns one stream socket, or none. Move-only: a copy would close it twice.
class Tcp_Socket {
 public:
  Tcp_Socket() noexcept = default;
  Tcp_Socket(Tcp_Socket&& other) noexcept;
  Tcp_Socket& operator=(Tcp_Socket&& other) noexcept;
  Tcp_Socket(const Tcp_Socket&) = delete;
  Tcp_Socket& operator=(const Tcp_Socket&) = delete;
  ~Tcp_Socket() { Close(); }

  // A new IPv4 stream socket. Socket_Error.
  static Tcp_Socket Create_Stream();

  bool Is_Open() const noexcept { return fd_ >= 0; }
  int Get() const noexcept { return fd_; }
  void Close() noexcept;

  // Connects, blocking until the connection is made or has failed.
  // Socket_Error on failure; when `abort` is signalled meanwhile (or was
  // before), the connect fails at once with ECONNABORTED. Constraint_Error
  // for a port outside 0 .. 65535.
  void Connect(Inet_Address address, int port, const Abort_Signal* abort = nullptr);

  // Waits until a send or a receive would not block, or `until` has passed;
  // answers whether it would not. Socket_Error.
  bool Wait_Writable(Deadline until) const;
  bool Wait_Readable(Deadline until) const;

  // Sends as many of `bytes` as the socket takes at once and gives back how
  // many: zero when its buffer is full. Never waits, so that a caller bounds
  // a whole send with Wait_Writable and a deadline; a blocking send would
  // wait for a peer that reads nothing for as long as that peer lives.
  // A peer that has gone raises Socket_Error, never SIGPIPE.
  std::size_t Send(std::string_view bytes);

  // Receives at most `size` bytes into `buffer` and gives back how many;
  // zero at the end of the stream. Blocks while none has arrived.
  // Socket_Error.
  std::size_t Receive(char* buffer, std::size_t size);

  // Bytes received and not yet taken out of the socket. Socket_Error.
  std::size_t Pending_Bytes() const;

 private:
  explicit Tcp_Socket(int fd) noexcept : fd_(fd) {}

  int fd_ = -1;
};

}
