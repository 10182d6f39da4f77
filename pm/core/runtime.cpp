#include "core/runtime.h"

namespace pm {

Runtime& Runtime::get() {
  // The process's only static object with state: everything else lives in it.
  static Runtime r;
  return r;
}

Runtime::~Runtime() {
  // Last made, first gone; one destructor may still ask for state made
  // before it, which is alive until its own turn.
  while (!entries_.empty()) {
    std::unique_ptr<Base> last = std::move(entries_.back().held);
    entries_.pop_back();
    last.reset();
  }
}

}  // namespace pm
