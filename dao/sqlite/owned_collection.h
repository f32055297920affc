// The collections of the model: each asks its owner for the current members
// and hands appends and deletions to it, so an appended owner's collection
// always shows the file as the layer holds it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dao/model/objects.h"
#include "dao/storage/connection.h"
#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"

namespace dbupdate::dao {

template <typename T>
class Owner {
 public:
  virtual ~Owner() = default;
  virtual std::vector<std::shared_ptr<T>> Current() = 0;
  // One member without building the list, for owners that hold many.
  virtual size_t MemberCount() { return Current().size(); }
  virtual std::shared_ptr<T> MemberAt(size_t index) { return Current()[index]; }
  virtual void AppendMember(const std::shared_ptr<T>& member) = 0;
  virtual void DeleteMember(std::string_view name) = 0;
  virtual void RefreshMembers() {}
};

[[noreturn]] inline void ThrowNotFound(std::string_view name) {
  throw Error(kErrItemNotFound, "Item not found in this collection: '" + std::string(name) + "'.",
              kErrorSource);
}

[[noreturn]] void ThrowInvalidOperation(const std::string& what);

// A collection that is its own owner lists Owner<T> first among its bases,
// so that the owner is whole before the collection holds on to it.
template <typename T, typename Base>
class OwnedCollection : public Base {
 public:
  using Ptr = std::shared_ptr<T>;
  explicit OwnedCollection(Owner<T>& owner) : owner_(owner) {}

  int32_t Count() const override { return static_cast<int32_t>(owner_.MemberCount()); }
  Ptr Item(int32_t index) const override {
    if (index < 0 || static_cast<size_t>(index) >= owner_.MemberCount()) {
      ThrowNotFound("#" + std::to_string(index));
    }
    return owner_.MemberAt(static_cast<size_t>(index));
  }
  Ptr Item(std::string_view name) const override {
    for (auto& member : owner_.Current()) {
      if (member->Name() == name) return member;
    }
    ThrowNotFound(name);
  }
  void Append(const Ptr& object) override {
    if (!object) throw Error(kErrObjectInvalid, "Object invalid or no longer set.", kErrorSource);
    owner_.AppendMember(object);
  }
  void Delete(std::string_view name) override { owner_.DeleteMember(name); }
  void Refresh() override { owner_.RefreshMembers(); }

 private:
  Owner<T>& owner_;
};

// One property: its name (a literal of the owner's), and the owner's getter
// and setter for it.
class PropertyEntry : public Property {
 public:
  PropertyEntry(const char* name, std::function<Value()> get, std::function<void(const Value&)> set)
      : name_(name), get_(std::move(get)), set_(std::move(set)) {}
  std::string Name() const override { return name_; }
  Value GetValue() const override { return get_(); }
  void SetValue(const Value& value) override { set_(value); }

 private:
  const char* name_;
  std::function<Value()> get_;
  std::function<void(const Value&)> set_;
};

// The built-in properties of one object, in a fixed order. Properties of
// our own cannot be added, and built-in ones cannot be deleted. They live
// in one block, handed out as shares of it: a schema holds many objects
// whose properties are read. The owner adds them all before any is handed
// out, as a share would not follow the block's growth.
class PropertyList : private Owner<Property>, public OwnedCollection<Property, PropertyCollection> {
 public:
  PropertyList() : OwnedCollection(static_cast<Owner<Property>&>(*this)) {}
  bool empty() const { return !entries_ || entries_->empty(); }
  void Add(const char* name, std::function<Value()> get, std::function<void(const Value&)> set) {
    if (handed_out_) ThrowInvalidOperation("the properties are handed out already");
    if (!entries_) entries_ = std::make_shared<std::vector<PropertyEntry>>();
    entries_->emplace_back(name, std::move(get), std::move(set));
  }

 private:
  std::vector<std::shared_ptr<Property>> Current() override {
    std::vector<std::shared_ptr<Property>> members;
    if (!entries_) return members;
    if (!handed_out_) entries_->shrink_to_fit();
    handed_out_ = true;
    members.reserve(entries_->size());
    for (auto& entry : *entries_) members.emplace_back(entries_, &entry);
    return members;
  }
  void AppendMember(const std::shared_ptr<Property>&) override {
    throw Error(kErrNameTaken,
                "Can't append. An object with that name already exists in the collection.",
                kErrorSource);
  }
  void DeleteMember(std::string_view name) override {
    for (const auto& member : Current()) {
      if (member->Name() == name) {
        throw Error(kErrPropertyNotReplaceable,
                    "Can't replace or delete an existing property '" + std::string(name) + "'.",
                    kErrorSource);
      }
    }
    ThrowNotFound(name);
  }

  std::shared_ptr<std::vector<PropertyEntry>> entries_;
  bool handed_out_ = false;
};

// Conversions of property values: booleans are 1 and 0, numbers whole.
bool AsBool(const Value& value);
int64_t AsInteger(const Value& value);
std::string AsText(const Value& value);

}  // namespace dbupdate::dao
