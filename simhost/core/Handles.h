// The host's handles (PF_Handle) with their lock state. Shared by all
// commands of a host, because pre-render data made by one command is read
// by the next; guarded by its own mutex. A handle's record stays until the
// host is destroyed, so a disposed handle is still recognised (and never
// reused) when the effect passes it again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "HostApi.h"

namespace simhost {

struct HandleReport {
  std::string label;  // h<n>, or "unknown" for a pointer the host never made
  void* memory = nullptr;
  std::string problem;  // misuse, empty when none
};

struct HandleState {
  std::string label;
  std::size_t size = 0;
  int locks = 0;
  bool live = false;
  bool handed_over = false;  // held by the host as pre-render data
};

class HandleTable {
 public:
  // Null handle when the size exceeds `max_bytes` or memory runs out.
  PF_Handle New(uint64_t size, std::size_t max_bytes, std::string* label);
  HandleReport Lock(PF_Handle handle);  // counts as a lock whatever it returns
  HandleReport Unlock(PF_Handle handle);
  HandleReport Dispose(PF_Handle handle, bool by_host);
  // Marks a live handle as the host's pre-render data; false when `data`
  // is not a live handle of this host.
  bool HandOver(const void* data, std::string* label);
  std::vector<HandleState> States(const std::vector<std::string>& labels) const;
  HandleState StateOf(const void* handle) const;
  // A copy of a live handle's memory; empty when `handle` is not live.
  std::vector<std::byte> Contents(const void* handle) const;  // label "unknown" when not a handle
  std::size_t LiveCount() const;

 private:
  struct Entry {
    void* memory = nullptr;  // first member: the PF_Handle points here
    std::unique_ptr<std::byte[]> storage;
    HandleState state;
  };
  Entry* Find(const void* handle) const;  // caller holds mu_

  mutable std::mutex mu_;
  std::deque<std::unique_ptr<Entry>> entries_;
  std::unordered_map<const void*, Entry*> by_handle_;
  std::unordered_map<std::string, Entry*> by_label_;
};

}  // namespace simhost
