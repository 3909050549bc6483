// The count enumeration exactly as described, every count vector tested: the oracle of the pruned search.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "closing/gap_search.h"

namespace zefkon::closing::testing {

inline void EnumeratePlainLevel(Enumeration& e, std::vector<std::int64_t>& counts, std::size_t i) {
  const std::size_t n = e.values.size();
  if (i >= n || e.stopRequested) return;
  const double nmax = std::trunc(e.target / e.values[i]);
  if (nmax + 1 < 0) return;
  counts[i] = 0;
  for (std::int64_t k = 0; k <= static_cast<std::int64_t>(nmax) + 1; ++k) {
    counts[i] = k;
    EnumeratePlainLevel(e, counts, i + 1);
    if (i == n - 1) {
      double sum = 0;
      for (std::size_t j = 0; j < n; ++j) sum += static_cast<double>(counts[j]) * e.values[j];
      ++e.evaluations;
      if (std::fabs(sum - e.target) < e.tolerance) {
        ++e.listCount;
        if (e.found) e.found(counts);
        if (e.listCount >= e.maxResults) e.stopRequested = true;
      }
    }
  }
}

inline void EnumeratePlain(Enumeration& e) {
  std::vector<std::int64_t> counts(e.values.size(), 0);
  EnumeratePlainLevel(e, counts, 0);
}

// The number of leaf sums the plain enumeration tests when nothing stops it.
inline double PlainCount(const std::vector<double>& values, double target) {
  double product = 1;
  for (double v : values) product *= std::max(0.0, std::trunc(target / v) + 2);
  return product;
}

}  // namespace zefkon::closing::testing
