// Turning an exception that escapes an operation (most often std::bad_alloc)
// into the operation's own error, so that a fault costs the operation and not
// the process: the caller gets an AppError like any other failure.
#pragma once

#include <exception>
#include <functional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/error.h"
#include "core/log.h"

namespace ov {

// Runs `body`, which returns a Result or a Status. Whatever it throws is
// logged (ERROR `message` with the fault's text in `error`, under `module`)
// and answered as the error of `kind` and `code`. Building that error needs
// memory too: it is tried a few times (what the body held is free by then),
// and should it still fail, that exception leaves for the next containment
// further out.
template <class Body>
auto contain_faults(std::string_view module, std::string_view message, ErrorKind kind, std::string_view code,
                    Body&& body) -> std::invoke_result_t<Body&> {
  using R = std::invoke_result_t<Body&>;
  try {
    return std::invoke(body);
  } catch (...) {
    log_contained_fault(module, message);
    constexpr int kTries = 4;
    for (int tried = 1;; ++tried) {
      try {
        return R(std::unexpect, AppError::make(kind, code));
      } catch (...) {
        if (tried == kTries) throw;
      }
    }
  }
}

// For a thread's body: keeps what it throws for the thread that joins it,
// which rethrows it with rethrow_if_any() after the join. Taking the
// exception allocates nothing.
class ThreadFault {
 public:
  template <class Body>
  void run(Body&& body) noexcept {
    try {
      std::invoke(body);
    } catch (...) {
      fault_ = std::current_exception();
    }
  }
  bool happened() const { return static_cast<bool>(fault_); }
  void rethrow_if_any() const {
    if (fault_) std::rethrow_exception(fault_);
  }

 private:
  std::exception_ptr fault_;
};

}  // namespace ov
