// The runtime: the one owner of process state.
//
// Each layer keeps its state in an object of a type of its own (the trace
// file, the FreeType library, the font catalog, the face cache, the GEOS
// context, the presentation space tables, the window system with its
// driver) and asks the runtime for it with use<T>(). The runtime makes it at
// first use and destroys all of them, in reverse order of creation, when
// the process ends. A state object that needs another one asks for it in
// its constructor, so the one it needs is made first and goes last: the
// order follows the layers' dependencies without this file naming any layer
// above core.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace tl {

class Runtime {
 public:
  static Runtime& get() {
    // The process's state lives in it. Three statics stay outside, each
    // reached from where no context is passed: the x11 driver's link for
    // Xlib's process-wide error handlers (display/x11.cpp), the names of
    // the temporary files being written for the handler of the signals
    // that end the process (core/files.cpp), and the HarfBuzz functions,
    // immutable once made, that every symbol face shares (font/face.cpp).
    // Other statics are constant tables.
    static Runtime r;
    return r;
  }

  // The process's one T, made (default-constructed) on first use. A T that
  // holds memory and nothing else the exit must see to (no file to flush,
  // no connection to close in order) says so with a static constexpr bool
  // kLeftAtExit: it is not destroyed when the process ends, since freeing
  // its many small blocks one by one only delays the exit. Once made
  // it is found through a pointer of its own type, without the lock: the
  // graphics calls ask for their state on every call.
  template <typename T>
  T& use() {
    if (T* made = slot<T>.load(std::memory_order_acquire)) return *made;
    return make<T>();
  }

  // The process's T if it has been made, else null: for a layer that tells
  // another's state of an event only where that state exists.
  template <typename T>
  T* existing() {
    return slot<T>.load(std::memory_order_acquire);
  }

  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

 private:
  Runtime() = default;
  ~Runtime();

  struct Base {
    virtual ~Base() = default;
  };
  template <typename T>
  struct Held : Base {
    T value;
  };
  struct Entry {
    void (*forget)();  // clears the type's slot
    std::unique_ptr<Base> held;
    bool left = false;  // memory alone: left for the process's exit to reclaim
  };
  // Where the one T is, null until it is made and once it is gone.
  template <typename T>
  static inline std::atomic<T*> slot{nullptr};

  template <typename T>
  T& make() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Another thread may have made it while this one waited.
    if (T* made = slot<T>.load(std::memory_order_acquire)) return *made;
    // T's constructor may ask for what it needs, which then comes first.
    auto held = std::make_unique<Held<T>>();
    T& value = held->value;
    entries_.push_back({[] {
      slot<T>.store(nullptr, std::memory_order_release); }, std::move(held),
                        requires { T::kLeftAtExit;
  }});
slot<T>.store(&value, std::memory_order_release);
return value;
}  // namespace tl

std::recursive_mutex mutex_;
std::vector<Entry> entries_;  // in order of creation
}
;

}  // namespace tl
