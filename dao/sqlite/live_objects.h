// The objects of a schema's members that someone still holds, by uid (or
// by the catalog's state of the member): a member asked for twice while
// held is the same object, and one nobody holds any more leaves nothing
// behind, so a walk over a schema of many tables keeps the objects of the
// members it is at, not a trace of every member it passed. Single-threaded,
// as the model is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

namespace dbupdate::dao {

template <typename Object, typename Key = int64_t>
class LiveObjects {
 public:
  // The live object of uid, or none.
  std::shared_ptr<Object> Find(Key uid) const {
    const auto found = entries_->find(uid);
    return found == entries_->end() ? nullptr : found->second.lock();
  }

  // Takes a new object of uid; its entry goes with its last holder.
  std::shared_ptr<Object> Adopt(Key uid, Object* made) {
    std::shared_ptr<Object> object(made, Forget{entries_, uid});
    (*entries_)[uid] = object;
    return object;
  }

  // An object made elsewhere (by a Create call) that became the member uid.
  void Remember(Key uid, const std::shared_ptr<Object>& object) { (*entries_)[uid] = object; }

  // The entries kept: one for each object held, and one for each
  // remembered object, held or not.
  std::size_t size() const { return entries_->size(); }

 private:
  using Entries = std::map<Key, std::weak_ptr<Object>>;

  struct Forget {
    std::weak_ptr<Entries> entries;
    Key uid;
    void operator()(Object* object) const {
      delete object;
      const auto held = entries.lock();
      if (!held) return;
      // The entry may name a later object of the same uid by now.
      const auto found = held->find(uid);
      if (found != held->end() && found->second.expired()) held->erase(found);
    }
  };

  std::shared_ptr<Entries> entries_ = std::make_shared<Entries>();
};

}  // namespace dbupdate::dao
