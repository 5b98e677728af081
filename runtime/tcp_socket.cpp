#include "runtime/tcp_socket.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>
#include <system_error>
#include <utility>

namespace Runtime {

// Out of line, like the errors of errors.hpp, so that the stack starts in
// the raiser.
Host_Error::Host_Error(std::string message)
    : Error(std::move(message), __builtin_return_address(0)) {}

void Raise_Socket_Error(int code) {
  throw Socket_Error("[" + std::to_string(code) + "] " + std::system_category().message(code));
}

namespace {

[[noreturn]] void Raise_Last_Error() { Raise_Socket_Error(errno); }

// Milliseconds from now until `until`, rounded up so that a wait does not
// end just before the deadline; zero once it has passed.
int Milliseconds_Until(Deadline until) {
  const auto left = until - std::chrono::steady_clock::now();
  if (left <= Deadline::duration::zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return ms > 1'000'000'000 ? 1'000'000'000 : static_cast<int>(ms);
}

// Waits for `events` on `fd` until `until`; answers whether any came.
bool Wait_For(int fd, short events, Deadline until) {
  for (;;) {
    pollfd watched{fd, events, 0};
    const int ready = ::poll(&watched, 1, Milliseconds_Until(until));
    if (ready > 0) return true;
    if (ready == 0) {
      if (std::chrono::steady_clock::now() >= until) return false;
      continue;
    }
    if (errno != EINTR) Raise_Last_Error();
  }
}

void Set_Descriptor_Flag(int fd, int flag) {
  const int flags = ::fcntl(fd, F_GETFD);
  if (flags < 0 || ::fcntl(fd, F_SETFD, flags | flag) != 0) Raise_Last_Error();
}

void Set_Status_Flags(int fd, int flags) {
  if (::fcntl(fd, F_SETFL, flags) != 0) Raise_Last_Error();
}

struct Address_List_Free {
  void operator()(addrinfo* list) const noexcept { ::freeaddrinfo(list); }
};

}

std::string Host_Name() {
  std::array<char, 256> name{};
  if (::gethostname(name.data(), name.size() - 1) != 0) Raise_Last_Error();
  return name.data();
}

Inet_Address Resolve_IPv4(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int code = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (code != 0) {
    const std::string reason =
        code == EAI_SYSTEM ? std::system_category().message(errno) : ::gai_strerror(code);
    throw Host_Error("[" + std::to_string(code) + "] " + reason + ": " + host);
  }
  const std::unique_ptr<addrinfo, Address_List_Free> list(found);
  for (const addrinfo* entry = list.get(); entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_family == AF_INET && entry->ai_addr != nullptr) {
      Inet_Address address;
      address.network_order = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
      return address;
    }
  }
  throw Host_Error("no IPv4 address: " + host);
}

Abort_Signal::Abort_Signal() {
  std::array<int, 2> ends{};
  if (::pipe(ends.data()) != 0) Raise_Last_Error();
  read_end_ = ends[0];
  write_end_ = ends[1];
  try {
    Set_Descriptor_Flag(read_end_, FD_CLOEXEC);
    Set_Descriptor_Flag(write_end_, FD_CLOEXEC);
    // A full pipe already says "signalled": Signal must never block.
    Set_Status_Flags(write_end_, O_NONBLOCK);
  } catch (...) {
    ::close(read_end_);
    ::close(write_end_);
    throw;
  }
}

Abort_Signal::~Abort_Signal() {
  ::close(read_end_);
  ::close(write_end_);
}

void Abort_Signal::Signal() noexcept {
  const char byte = 1;
  while (::write(write_end_, &byte, 1) < 0 && errno == EINTR) {
  }
}

bool Abort_Signal::Is_Signalled() const noexcept {
  pollfd watched{read_end_, POLLIN, 0};
  return ::poll(&watched, 1, 0) > 0;
}

Tcp_Socket::Tcp_Socket(Tcp_Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

Tcp_Socket& Tcp_Socket::operator=(Tcp_Socket&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

Tcp_Socket Tcp_Socket::Create_Stream() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) Raise_Last_Error();
  return Tcp_Socket(fd);
}

void Tcp_Socket::Close() noexcept {
  // No retry on EINTR: the descriptor is gone either way on Linux, and a
  // second close could hit a descriptor that another thread has opened.
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

// The connect runs non-blocking under a poll that also watches `abort`, so
// that another thread can end a pending connect without touching this
// descriptor: closing a descriptor that a blocked call still uses neither
// reliably wakes that call nor keeps the number from being reused.
void Tcp_Socket::Connect(Inet_Address address, int port, const Abort_Signal* abort) {
  if (port < 0 || port > 65535) {
    throw Constraint_Error("port " + std::to_string(port) + " is not a TCP port");
  }
  if (!Is_Open()) Raise_Socket_Error(EBADF);
  if (abort != nullptr && abort->Is_Signalled()) Raise_Socket_Error(ECONNABORTED);

  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  to.sin_addr.s_addr = address.network_order;

  const int blocking = ::fcntl(fd_, F_GETFL);
  if (blocking < 0) Raise_Last_Error();
  Set_Status_Flags(fd_, blocking | O_NONBLOCK);
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
    if (errno != EINPROGRESS && errno != EINTR) Raise_Last_Error();
    std::array<pollfd, 2> watched{};
    for (;;) {
      watched[0] = {fd_, POLLOUT, 0};
      watched[1] = {abort != nullptr ? abort->Readable_Descriptor() : -1, POLLIN, 0};
      if (::poll(watched.data(), watched.size(), -1) < 0) {
        if (errno == EINTR) continue;
        Raise_Last_Error();
      }
      if (watched[1].revents != 0) Raise_Socket_Error(ECONNABORTED);
      if (watched[0].revents != 0) break;
    }
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) Raise_Last_Error();
    if (error != 0) Raise_Socket_Error(error);
  }
  Set_Status_Flags(fd_, blocking);
}

bool Tcp_Socket::Wait_Writable(Deadline until) const {
  if (!Is_Open()) Raise_Socket_Error(EBADF);
  return Wait_For(fd_, POLLOUT, until);
}

bool Tcp_Socket::Wait_Readable(Deadline until) const {
  if (!Is_Open()) Raise_Socket_Error(EBADF);
  return Wait_For(fd_, POLLIN, until);
}

// MSG_DONTWAIT makes this one call non-blocking and leaves the descriptor's
// own mode alone; MSG_NOSIGNAL turns a gone peer into EPIPE.
std::size_t Tcp_Socket::Send(std::string_view bytes) {
  if (!Is_Open()) Raise_Socket_Error(EBADF);
  for (;;) {
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent >= 0) return static_cast<std::size_t>(sent);
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    if (errno != EINTR) Raise_Last_Error();
  }
}

std::size_t Tcp_Socket::Receive(char* buffer, std::size_t size) {
  if (!Is_Open()) Raise_Socket_Error(EBADF);
  for (;;) {
    const ssize_t received = ::recv(fd_, buffer, size, 0);
    if (received >= 0) return static_cast<std::size_t>(received);
    if (errno != EINTR) Raise_Last_Error();
  }
}

std::size_t Tcp_Socket::Pending_Bytes() const {
  if (!Is_Open()) Raise_Socket_Error(EBADF);
  int count = 0;
  if (::ioctl(fd_, FIONREAD, &count) != 0) Raise_Last_Error();
  return static_cast<std::size_t>(count);
}

}
