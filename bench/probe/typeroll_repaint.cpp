// TypeRoll's repaint in a process of its own, under whatever fonts
// FONTCONFIG_FILE names: its window and a window that only erases, both
// created and painted once, then repainted in turn. Prints the median
// repaint of each in milliseconds and the median of the paired ratios:
//   bench_typeroll_repaint [ROUNDS]   (off-screen: TYPELAB_OUTPUT must be set)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "typelab/typelab.h"

MRESULT EXPENTRY ClientWndProc_TypeRoll(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

namespace {

MRESULT EXPENTRY EraseWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg != WM_PAINT) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
  GpiErase(hps);
  WinEndPaint(hps);
  return 0;
}

class Window {
 public:
  Window(HAB hab, const char* cls) : hab_(hab) {
    ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_SHELLPOSITION | FCF_TASKLIST;
    frame_ = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, cls, nullptr, 0, NULLHANDLE, 0, &client_);
  }
  ~Window() { WinDestroyWindow(frame_); }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // One whole repaint, in seconds.
  double repaint() {
    auto start = std::chrono::steady_clock::now();
    WinInvalidateRect(client_, nullptr, FALSE);
    QMSG q;
    if (WinGetMsg(hab_, &q, NULLHANDLE, 0, 0)) WinDispatchMsg(hab_, &q);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

 private:
  HAB hab_;
  HWND frame_ = NULLHANDLE, client_ = NULLHANDLE;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? int(std::clamp(std::strtol(argv[1], nullptr, 10), 1L, 1000000L)) : 9;
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  WinRegisterClass(hab, "TypeRoll", ClientWndProc_TypeRoll, CS_SIZEREDRAW, 0);
  WinRegisterClass(hab, "Erase", EraseWndProc, CS_SIZEREDRAW, 0);
  std::vector<double> roll, erase, ratio;
  {
    Window typeroll(hab, "TypeRoll"), blank(hab, "Erase");
    typeroll.repaint();  // the first picture, not measured
    blank.repaint();
    for (int r = 0; r < rounds; ++r) {
      double a, b;
      if (r % 2) {
        b = blank.repaint();
        a = typeroll.repaint();
      } else {
        a = typeroll.repaint();
        b = blank.repaint();
      }
      roll.push_back(a);
      erase.push_back(b);
      ratio.push_back(a / b);
    }
  }
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  std::printf("%.4f %.4f %.3f\n", median(roll) * 1e3, median(erase) * 1e3, median(ratio));
  return 0;
}
