/*
 * Keeps the records behind the host's handles and answers every call on them with a label and, for
 * misuse, a problem text. A handle is the address of its Entry's memory pointer, so dereferencing
 * it gives the data. Each public method takes the mutex itself and then looks the record up
 * through Find or the label map. Records are never erased, which lets later calls tell a disposed
 * handle from a foreign pointer.
 */
#include "simhost/core/Handles.h"

#include <new>

namespace simhost {

HandleTable::Entry* HandleTable::Find(const void* handle) const {
  auto found = by_handle_.find(handle);
  return found == by_handle_.end() ? nullptr : found->second;
}

PF_Handle HandleTable::New(uint64_t size, std::size_t max_bytes, std::string* label) {
  // Compared at 64 bits first, so the cast to size_t below cannot cut the size short.
  if (size > max_bytes)
    return nullptr;
  auto entry = std::make_unique<Entry>();
  // One byte at least, so that a handle of size 0 still has distinct memory.
  entry->storage.reset(new (std::nothrow) std::byte[size == 0 ? 1 : size]());
  if (!entry->storage)
    return nullptr;
  entry->memory = entry->storage.get();
  entry->state.size = static_cast<std::size_t>(size);
  entry->state.live = true;
  std::lock_guard lock(mu_);
  // The number comes from the count of records, disposed ones included, so it must be read under
  // the lock. With two records kept, the next label is h3.
  entry->state.label = "h" + std::to_string(entries_.size() + 1);
  *label = entry->state.label;
  // The deque owns pointers, so the Entry itself stays put as the deque grows, and the handle and
  // both maps can keep its address.
  Entry* kept = entries_.emplace_back(std::move(entry)).get();
  by_handle_[&kept->memory] = kept;
  by_label_[kept->state.label] = kept;
  return &kept->memory;
}

HandleReport HandleTable::Lock(PF_Handle handle) {
  std::lock_guard lock(mu_);
  Entry* entry = Find(handle);
  if (!entry)
    return {"unknown", nullptr, "host_lock_handle of a pointer that is not a handle"};
  if (!entry->state.live)
    return {entry->state.label, nullptr,
            "host_lock_handle of disposed handle " + entry->state.label};
  ++entry->state.locks;
  return {entry->state.label, entry->memory, {}};
}

HandleReport HandleTable::Unlock(PF_Handle handle) {
  std::lock_guard lock(mu_);
  Entry* entry = Find(handle);
  if (!entry)
    return {"unknown", nullptr, "host_unlock_handle of a pointer that is not a handle"};
  const std::string& label = entry->state.label;
  if (!entry->state.live)
    return {label, nullptr, "host_unlock_handle of disposed handle " + label};
  if (entry->state.locks == 0)
    return {label, nullptr, "host_unlock_handle of " + label + ", which is not locked"};
  --entry->state.locks;
  return {label, entry->memory, {}};
}

HandleReport HandleTable::Dispose(PF_Handle handle, bool by_host) {
  std::lock_guard lock(mu_);
  Entry* entry = Find(handle);
  if (!entry)
    return {"unknown", nullptr, "host_dispose_handle of a pointer that is not a handle"};
  HandleState& state = entry->state;
  if (!state.live)
    return {state.label, nullptr, "handle " + state.label + " disposed of twice"};
  std::string problem;
  if (state.locks > 0)
    problem = "handle " + state.label + " disposed of while locked";
  // Replaces the message about locks: a handle that is both locked and handed over gets just this
  // one. The host's own disposal passes by_host and is exempt.
  if (state.handed_over && !by_host) {
    problem = "the effect disposed of " + state.label +
              ", which it had handed to the host as pre-render data";
  }
  // Disposal goes ahead despite a problem. The record stays with a null memory pointer, so a
  // second disposal is recognised.
  state.live = false;
  state.locks = 0;
  state.handed_over = false;
  entry->storage.reset();
  entry->memory = nullptr;
  return {state.label, nullptr, problem};
}

bool HandleTable::HandOver(const void* data, std::string* label) {
  std::lock_guard lock(mu_);
  Entry* entry = Find(data);
  if (!entry || !entry->state.live)
    return false;
  entry->state.handed_over = true;
  *label = entry->state.label;
  return true;
}

std::vector<HandleState> HandleTable::States(const std::vector<std::string>& labels) const {
  std::lock_guard lock(mu_);
  std::vector<HandleState> states;
  // Labels without a record, such as "unknown", are skipped, so the result can be shorter than the
  // list asked for.
  for (const std::string& label : labels) {
    auto found = by_label_.find(label);
    if (found != by_label_.end())
      states.push_back(found->second->state);
  }
  return states;
}

HandleState HandleTable::StateOf(const void* handle) const {
  std::lock_guard lock(mu_);
  const Entry* entry = Find(handle);
  if (!entry)
    return HandleState{"unknown"};
  return entry->state;
}

std::vector<std::byte> HandleTable::Contents(const void* handle) const {
  std::lock_guard lock(mu_);
  const Entry* entry = Find(handle);
  if (!entry || !entry->state.live)
    return {};
  // Copies the size asked for, so a live handle of size 0 gives an empty vector although it owns
  // one byte.
  return std::vector<std::byte>(entry->storage.get(), entry->storage.get() + entry->state.size);
}

std::size_t HandleTable::LiveCount() const {
  std::lock_guard lock(mu_);
  std::size_t live = 0;
  for (const auto& entry : entries_)
    live += entry->state.live ? 1u : 0u;
  return live;
}

}  // namespace simhost
