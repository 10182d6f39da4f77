#include "core/runtime.h"

namespace tl {

Runtime::~Runtime() {
  // Last made, first gone; one destructor may still ask for state made
  // before it, which is alive until its own turn.
  // Kept where a leak checker still finds them.
  static auto* left = new std::vector<std::unique_ptr<Base>>;
  while (!entries_.empty()) {
    std::unique_ptr<Base> last = std::move(entries_.back().held);
    const bool leave = entries_.back().left;
    entries_.back().forget();
    entries_.pop_back();
    if (leave)
      left->push_back(std::move(last));
    else
      last.reset();
  }
}

}  // namespace tl
