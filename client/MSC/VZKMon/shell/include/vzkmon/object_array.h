#pragma once
// An array of owned objects that may hold empty slots, as the console's object arrays do:
// entries are appended or set at an index (the array grows), an empty slot reads as none,
// and removing all deletes every object.
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

template <class T>
class CTarnObArray {
 public:
  CTarnObArray() = default;
  CTarnObArray(const CTarnObArray&) = delete;
  CTarnObArray& operator=(const CTarnObArray&) = delete;
  virtual ~CTarnObArray() = default;

  int GetSize() const { return static_cast<int>(items_.size()); }
  // The object at index, or nullptr for an empty slot or an index outside the array.
  T* GetAt(int index) const {
    return index >= 0 && static_cast<size_t>(index) < items_.size() ? items_[static_cast<size_t>(index)].get()
                                                                    : nullptr;
  }
  T* operator[](int index) const { return GetAt(index); }
  // Appends (an empty slot when item is null); the new index.
  int Add(std::unique_ptr<T> item) {
    items_.push_back(std::move(item));
    return static_cast<int>(items_.size()) - 1;
  }
  // Grows or shrinks the array; new slots are empty, dropped ones deleted.
  void SetSize(int size) { items_.resize(size > 0 ? static_cast<size_t>(size) : 0); }
  // Puts item at index, growing the array; an object already there is deleted.
  void SetAtGrow(int index, std::unique_ptr<T> item) {
    if (index < 0) return;
    if (static_cast<size_t>(index) >= items_.size()) items_.resize(static_cast<size_t>(index) + 1);
    items_[static_cast<size_t>(index)] = std::move(item);
  }
  // Deletes the object at index and closes the gap.
  void RemoveAt(int index) {
    if (index >= 0 && static_cast<size_t>(index) < items_.size()) items_.erase(items_.begin() + index);
  }
  // Gives back the storage the array no longer needs.
  void FreeExtra() { items_.shrink_to_fit(); }
  void RemoveAll() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<T>> items_;
};
