#include "core/runtime.h"

#include <new>

namespace tl {

Runtime::~Runtime() {
  // Last made, first gone; one destructor may still ask for state made
  // before it, which is alive until its own turn.
  // Kept where a leak checker still finds them; without memory for that
  // list they are let go unowned, still never destroyed.
  static auto* left = new (std::nothrow) std::vector<std::unique_ptr<Base>>;
  while (!entries_.empty()) {
    std::unique_ptr<Base> last = std::move(entries_.back().held);
    const bool leave = entries_.back().left;
    entries_.back().forget();
    entries_.pop_back();
    if (leave && left)
      left->push_back(std::move(last));
    else if (leave)
      (void)last.release();
    else
      last.reset();
  }
}

}  // namespace tl
