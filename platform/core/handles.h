// Handle tables: a handle is a tagged index into a table of owned objects.
// Bits 28-31 name the kind of object, bits 16-27 the slot's generation and
// bits 0-15 the slot plus one, so a stale or foreign handle never resolves.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace tl {

enum class Kind : uint32_t { Anchor = 1, Queue = 2, Window = 3, PresSpace = 4, Device = 5 };

template <typename T>
class HandleTable {
 public:
  explicit HandleTable(Kind kind) : kind_(static_cast<uint32_t>(kind)) {}

  uint32_t add(std::unique_ptr<T> obj) {
    // A slot whose generation has run out is retired, so that no stale
    // handle ever names a live object again.
    size_t i = 0;
    while (i < slots_.size() && (slots_[i].obj || slots_[i].gen == kLastGeneration)) ++i;
    if (i == slots_.size()) {
      if (slots_.size() >= 0xFFFF) return 0;
      slots_.push_back({});
    }
    Slot& s = slots_[i];
    s.gen = uint16_t(s.gen + 1);
    s.obj = std::move(obj);
    return (kind_ << 28) | (uint32_t(s.gen) << 16) | uint32_t(i + 1);
  }

  T* get(uint32_t h) const {
    const Slot* s = slot(h);
    return s ? s->obj.get() : nullptr;
  }

  // Removes the object; returns it so the caller decides when it dies.
  std::unique_ptr<T> take(uint32_t h) {
    Slot* s = const_cast<Slot*>(slot(h));
    if (!s) return nullptr;
    return std::move(s->obj);
  }

  template <typename F>
  void each(F f) const {
    for (size_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].obj) f((kind_ << 28) | (uint32_t(slots_[i].gen) << 16) | uint32_t(i + 1), *slots_[i].obj);
  }

 private:
  static constexpr uint16_t kLastGeneration = 0xFFF;
  struct Slot {
    uint16_t gen = 0;
    std::unique_ptr<T> obj;
  };
  const Slot* slot(uint32_t h) const {
    if ((h >> 28) != kind_) return nullptr;
    uint32_t idx = h & 0xFFFF;
    if (idx == 0 || idx > slots_.size()) return nullptr;
    const Slot& s = slots_[idx - 1];
    if (!s.obj || s.gen != ((h >> 16) & 0xFFF)) return nullptr;
    return &s;
  }
  uint32_t kind_;
  std::vector<Slot> slots_;
};

}  // namespace tl
