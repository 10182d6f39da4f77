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

#include <memory>
#include <mutex>
#include <vector>

namespace pm {

class Runtime {
 public:
  static Runtime& get();

  // The process's one T, made (default-constructed) on first use.
  template <typename T>
  T& use() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (const Entry& e : entries_)
      if (e.key == &key<T>) return static_cast<Held<T>&>(*e.held).value;
    // T's constructor may ask for what it needs, which then comes first.
    auto held = std::make_unique<Held<T>>();
    T& value = held->value;
    entries_.push_back({&key<T>, std::move(held)});
    return value;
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
    const void* key;
    std::unique_ptr<Base> held;
  };
  // One address per type names its entry.
  template <typename T>
  static inline const char key = 0;

  std::recursive_mutex mutex_;
  std::vector<Entry> entries_;  // in order of creation
};

}  // namespace pm
