// An anchor block of this thread, served by the offscreen driver (its
// output goes to a file nobody reads).
#pragma once

#include "support/env.h"
#include "support/temp_dir.h"
#include "typelab/typelab.h"

namespace testing_support {

class Anchor {
 public:
  Anchor() : output_("TYPELAB_OUTPUT", tmp_.file("unused.png")), hab_(WinInitialize(0)) {}
  ~Anchor() { WinTerminate(hab_); }
  Anchor(const Anchor&) = delete;
  Anchor& operator=(const Anchor&) = delete;
  HAB hab() const { return hab_; }

 private:
  TempDir tmp_;
  ScopedEnv output_;
  HAB hab_ = NULLHANDLE;
};

}  // namespace testing_support
