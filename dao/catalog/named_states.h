// The catalogue's tables or relations in file order, with a lookup by exact
// name kept in step with every change made through this list, so a schema
// of many objects is searched in constant time. A state whose name changes
// is passed to Renamed; of two states with one name the earlier is found.
// A name is also looked up without regard to case, as SQLite takes names.
// version() moves with every change to the list, and with Changed(), which
// says a state's spec was changed in place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/text.h"

namespace dbupdate::dao {

template <typename State>
class NamedStates {
 public:
  using Ptr = std::shared_ptr<State>;
  using const_iterator = typename std::vector<Ptr>::const_iterator;

  const std::vector<Ptr>& list() const { return list_; }
  const_iterator begin() const { return list_.begin(); }
  const_iterator end() const { return list_.end(); }
  size_t size() const { return list_.size(); }
  bool empty() const { return list_.empty(); }
  const Ptr& operator[](size_t index) const { return list_[index]; }
  const Ptr& back() const { return list_.back(); }
  uint64_t version() const { return version_; }
  void Changed() { ++version_; }

  bool HasIgnoringCase(std::string_view name) const { return folded_.count(FoldedCase(name)) != 0; }

  Ptr Find(const std::string& name) const {
    auto found = by_name_.find(name);
    return found == by_name_.end() ? nullptr : found->second;
  }

  void push_back(Ptr state) {
    ++version_;
    ++folded_[FoldedCase(state->spec.name)];
    by_name_.emplace(state->spec.name, state);
    list_.push_back(std::move(state));
  }
  void pop_back() { erase(list_.end() - 1); }
  void erase(const_iterator position) {
    const Ptr state = *position;
    ++version_;
    list_.erase(position);
    Forget(*state, state->spec.name);
    Unfold(state->spec.name);
  }
  void clear() {
    ++version_;
    list_.clear();
    by_name_.clear();
    folded_.clear();
  }
  // After state's name changed from old_name.
  void Renamed(const State& state, const std::string& old_name) {
    ++version_;
    Forget(state, old_name);
    Unfold(old_name);
    ++folded_[FoldedCase(state.spec.name)];
    auto found = by_name_.find(state.spec.name);
    if (found == by_name_.end() || Position(*found->second) > Position(state)) {
      by_name_[state.spec.name] = FindIn(state.spec.name);
    }
  }

 private:
  void Unfold(const std::string& name) {
    auto found = folded_.find(FoldedCase(name));
    if (found != folded_.end() && --found->second == 0) folded_.erase(found);
  }
  // The name goes to the next state that has it, if any.
  void Forget(const State& state, const std::string& name) {
    auto found = by_name_.find(name);
    if (found == by_name_.end() || found->second.get() != &state) return;
    Ptr next = FindIn(name);
    if (next) {
      found->second = std::move(next);
    } else {
      by_name_.erase(found);
    }
  }
  Ptr FindIn(const std::string& name) const {
    for (const auto& state : list_) {
      if (state->spec.name == name) return state;
    }
    return nullptr;
  }
  size_t Position(const State& state) const {
    for (size_t i = 0; i < list_.size(); ++i) {
      if (list_[i].get() == &state) return i;
    }
    return list_.size();
  }

  std::vector<Ptr> list_;
  std::unordered_map<std::string, Ptr> by_name_;
  // How many states have each name, folded (see FoldedCase).
  std::unordered_map<std::string, int> folded_;
  uint64_t version_ = 0;
};

}  // namespace dbupdate::dao
