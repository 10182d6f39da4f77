#include "core/runtime.h"

namespace tl {

Runtime::~Runtime() {
  // Last made, first gone; one destructor may still ask for state made
  // before it, which is alive until its own turn.
  while (!entries_.empty()) {
    std::unique_ptr<Base> last = std::move(entries_.back().held);
    entries_.back().forget();
    entries_.pop_back();
    last.reset();
  }
}

}  // namespace tl
