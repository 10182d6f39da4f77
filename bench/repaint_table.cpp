// Repaint against the erase floor at 1920x1080: each demo's paint routine
// in this process (a fresh presentation space, erased, painted) paired with
// erasing alone; TypeRoll in a process of its own (probe/typeroll_repaint),
// its window's repaint paired with a window that only erases, under the
// installed faces and under 100 and 10,000 generated ones.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "paints.h"
#include "support/surface.h"
#include "tables.h"

namespace bench_launch {

namespace {

// The most a repaint may take, in times the erase floor; 0: no target
// (StrokeCap draws no text). tlmask draws a curve for every row.
double target_ratio(const std::string& name) {
  return name == "StrokeCap" ? 0 : name == "tlmask" || name == "tlbroad" ? 4 : 15;
}

double seconds(testing_support::Surface& s, testing_support::Paint paint) {
  auto start = std::chrono::steady_clock::now();
  s.paint(paint);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string number(const char* format, double v, double target = 0) {
  char s[32];
  (void)std::snprintf(s, sizeof s, format, v);
  return target > 0 && v > target ? "**" + std::string(s) + "**" : s;
}

struct Probe {
  double repaint_ms = 0, erase_ms = 0, ratio = 0;
};

Probe probe(const Workspace& ws, const std::string& conf, int rounds, int* failures) {
  Command c{"bench_typeroll_repaint",
            {std::string(TYPELAB_BIN_DIR) + "/bench_typeroll_repaint", std::to_string(rounds)},
            {{"XDG_CACHE_HOME", ws.warm_cache().string()},
             {"TYPELAB_OUTPUT", (ws.dir() / "probe.png").string()},
             {"TYPELAB_SIZE", "1920x1080"},
             {"TYPELAB_DPI", "96"}},
            {},
            (ws.dir() / "probe.txt").string()};
  if (!conf.empty()) c.env.emplace_back("FONTCONFIG_FILE", conf);
  Probe p;
  std::ifstream in;
  if (run(c, ws.log()).ok) in.open(c.stdout_path);
  if (!(in >> p.repaint_ms >> p.erase_ms >> p.ratio)) {
    std::fprintf(stderr, "typelab_bench: bench_typeroll_repaint failed (its last words: %s)\n", ws.log().c_str());
    ++*failures;
  }
  return p;
}

}  // namespace

std::string repaint_table(Workspace& ws, const Options& opt, int* failures) {
  std::ostringstream out;
  out << "| program | erase ms | repaint ms | vs erase | target |\n|---|---|---|---|---|\n";
  const int rounds = 3 * opt.rounds;
  testing_support::Surface s(1920, 1080);
  for (const PaintClientEntry& d : bench_paints::all()) {
    if (!opt.wanted(d.name)) continue;
    seconds(s, nullptr);  // first paints: faces opened, nothing measured
    seconds(s, d.paint);
    std::vector<double> erase, paint, ratio;
    for (int r = 0; r < rounds; ++r) {
      double e = r % 2 ? 0 : seconds(s, nullptr);
      double p = seconds(s, d.paint);
      if (r % 2) e = seconds(s, nullptr);
      erase.push_back(e);
      paint.push_back(p);
      ratio.push_back(p / e);
    }
    out << "| " << d.name << " | " << number("%.2f", median(erase) * 1e3) << " | "
        << number("%.2f", median(paint) * 1e3) << " | " << number("%.1f", median(ratio), target_ratio(d.name)) << " | "
        << (target_ratio(d.name) > 0 ? number("%.0f", target_ratio(d.name)) : "-") << " |\n";
  }

  if (opt.wanted("TypeRoll")) {
    std::fprintf(stderr, "typelab_bench: TypeRoll repaints\n");
    // At 10,000 faces where that set is measured.
    const auto& counts = opt.face_counts;
    const int many = std::find(counts.begin(), counts.end(), 10000) != counts.end() ? 10000 : counts.back();
    const std::string few_conf = ws.generated(100).conf(), many_conf = ws.generated(many).conf();
    std::vector<Probe> installed, few, lots;
    for (int r = 0; r < opt.rounds; ++r) {
      installed.push_back(probe(ws, "", 9, failures));
      few.push_back(probe(ws, few_conf, 9, failures));
      lots.push_back(probe(ws, many_conf, 9, failures));
    }
    auto med = [](const std::vector<Probe>& v, double Probe::*field) {
      std::vector<double> x;
      for (const Probe& p : v) x.push_back(p.*field);
      return median(x);
    };
    std::vector<double> growth;
    for (size_t i = 0; i < lots.size(); ++i)
      if (few[i].repaint_ms > 0) growth.push_back(lots[i].repaint_ms / few[i].repaint_ms);
    auto row = [&](const std::string& label, const std::vector<Probe>& v) {
      out << "| " << label << " | " << number("%.2f", med(v, &Probe::erase_ms)) << " | "
          << number("%.2f", med(v, &Probe::repaint_ms)) << " | " << number("%.1f", med(v, &Probe::ratio), 15)
          << " | 15 |\n";
    };
    row("TypeRoll, installed faces", installed);
    row("TypeRoll, 100 faces", few);
    row("TypeRoll, " + std::to_string(many) + " faces", lots);
    out << "\nTypeRoll's repaint at " << many
        << " faces against its repaint at 100: " << number("%.2f", median(growth), 2.0) << "x (target 2x).\n";
  }
  return out.str();
}

}  // namespace bench_launch
