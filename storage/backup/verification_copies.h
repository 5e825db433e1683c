// The temporary database a picked backup is checked in (".dogrula-" + the
// process identifier + "-" + the file timestamp + ".db", as large as the
// database), and the sweep of the copies that a process left behind when it
// ended before it could remove them.
#pragma once

#include <filesystem>
#include <string_view>

namespace ov {

// A copy's path in `folder`, marked in use by this process for as long as
// the claim lives; dropping the claim removes the copy with its companions,
// on every way out, an unwinding one included. Two claims of one second get
// different names.
class VerificationCopy {
 public:
  VerificationCopy(const std::filesystem::path& folder, std::string_view file_timestamp);
  ~VerificationCopy();
  VerificationCopy(const VerificationCopy&) = delete;
  VerificationCopy& operator=(const VerificationCopy&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Removes the verification copies in `folder` (with their companions) whose
// process is gone: no process has their identifier, the one that has it
// started after the copy was named, or it is this process and the copy is
// not one of its claims. A copy whose process may still be checking it
// stays. Never fails: what cannot be listed or removed stays for the next sweep.
void sweep_verification_copies(const std::filesystem::path& folder) noexcept;

}  // namespace ov
