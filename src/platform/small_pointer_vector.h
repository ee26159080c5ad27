// TSmallPointerVector: a vector of pointers that holds its first item in itself, so that the many
// lists that never hold more than one (a node's one child, a component's one subscriber) take no
// heap block, and freeing their holder frees none. From the second item on it grows on the heap
// as a vector does; it never gives memory back before it is destroyed.
#pragma once
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

namespace kv {

template <class T>
class TSmallPointerVector {
public:
  using iterator = T**;
  using const_iterator = T* const*;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;

  TSmallPointerVector() = default;
  TSmallPointerVector(const TSmallPointerVector&) = delete;
  TSmallPointerVector& operator=(const TSmallPointerVector&) = delete;
  // A moved-from vector is empty.
  TSmallPointerVector(TSmallPointerVector&& other) noexcept { Take(other); }
  TSmallPointerVector& operator=(TSmallPointerVector&& other) noexcept {
    if (this != &other) {
      delete[] heap_;
      Take(other);
    }
    return *this;
  }
  ~TSmallPointerVector() { delete[] heap_; }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T** data() { return heap_ ? heap_ : &inline_; }
  T* const* data() const { return heap_ ? heap_ : &inline_; }
  T*& operator[](size_t index) { return data()[index]; }
  T* operator[](size_t index) const { return data()[index]; }
  T* back() const { return data()[size_ - 1]; }

  iterator begin() { return data(); }
  iterator end() { return data() + size_; }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + size_; }
  reverse_iterator rbegin() { return reverse_iterator(end()); }
  reverse_iterator rend() { return reverse_iterator(begin()); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

  void push_back(T* item) {
    if (size_ == Capacity()) Grow();
    data()[size_++] = item;
  }
  void pop_back() { --size_; }
  // Inserts `item` before `at`; returns where it now is.
  iterator insert(const_iterator at, T* item) {
    const size_t index = size_t(at - data());
    push_back(item);
    std::rotate(begin() + index, end() - 1, end());
    return begin() + index;
  }
  // Takes out the item at `at`, closing up the rest; returns what follows it.
  iterator erase(const_iterator at) {
    const size_t index = size_t(at - data());
    std::move(begin() + index + 1, end(), begin() + index);
    --size_;
    return begin() + index;
  }
  // Only shrinks: the lists this serves never grow by resizing.
  void resize(size_t size) { size_ = std::min(size, size_); }
  void clear() { size_ = 0; }

private:
  size_t Capacity() const { return heap_ ? capacity_ : 1; }
  void Grow() {
    const size_t capacity = std::max<size_t>(4, Capacity() * 2);
    T** grown = new T*[capacity];
    std::copy(begin(), end(), grown);
    delete[] heap_;
    heap_ = grown;
    capacity_ = capacity;
  }
  void Take(TSmallPointerVector& other) {
    heap_ = std::exchange(other.heap_, nullptr);
    inline_ = std::exchange(other.inline_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }

  T** heap_ = nullptr;  // the items once there are more than one; nullptr: the inline one
  T* inline_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;  // of heap_
};

}  // namespace kv
