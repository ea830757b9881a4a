/*
 * Sizes and resizes the ring buffers behind the graph's history and splits metric names into their
 * parts. CIntervals holds one window for the time stamps and one per metric; Init readies it,
 * AddMetric hands the series over, and SetNumIntervals resizes all windows together.
 */
#include "intervals.h"

#include <algorithm>
#include <new>

template <class T>
bool CSlidingWindow<T>::Init(int32_t n) {
  if (n < 2) return false;
  try {
    std::vector<T> slots(static_cast<size_t>(n - 1), T{});
    slots_.swap(slots);
  } catch (const std::exception&) {
    return false;
  }
  head_ = count_ = 0;
  n_ = n;
  return true;
}

template <class T>
bool CSlidingWindow<T>::SetNumIntervals(int32_t n) {
  if (n < 2) return false;
  if (n == n_) return true;
  // From 9 entries to n = 5, keep is 4 and At(5) to At(8) land in slots 0 to 3. The copy reads
  // through the old head_, so head_ and count_ change only after the swap.
  const int32_t keep = std::min(count_, n - 1);
  try {
    std::vector<T> slots(static_cast<size_t>(n - 1), T{});
    for (int32_t i = 0; i < keep; ++i) slots[static_cast<size_t>(i)] = At(count_ - keep + i);
    slots_.swap(slots);
  } catch (const std::exception&) {
    return false;
  }
  head_ = 0;
  count_ = keep;
  n_ = n;
  return true;
}

// Init and SetNumIntervals are defined only here; a window of another type needs its own line.
template class CSlidingWindow<double>;
template class CSlidingWindow<int32_t>;

// "a.b.c.d" gives the object "a", the key "b.c" and the column "d".
bool CMetric::Init(const std::string& metricName, int32_t n, const std::string& label) {
  const size_t first = metricName.find('.');
  if (first == std::string::npos) return false;
  const size_t last = metricName.rfind('.');
  if (last == first) return false;
  if (!values_.Init(n)) return false;
  dataObject_ = metricName.substr(0, first);
  key_ = metricName.substr(first + 1, last - first - 1);
  column_ = metricName.substr(last + 1);
  label_ = label.empty() ? column_ : label;
  return true;
}

bool CMetric::SetNumIntervals(int32_t n) { return values_.SetNumIntervals(n); }

bool CIntervals::Init(int32_t metricSlots, int32_t n) {
  metrics_.clear();
  slots_ = 0;
  n_ = 0;
  if (metricSlots < 0) return false;
  try {
    metrics_.reserve(static_cast<size_t>(metricSlots));
  } catch (const std::exception&) {
    return false;
  }
  slots_ = metricSlots;
  if (!times_.Init(n)) return false;
  n_ = n;
  return true;
}

bool CIntervals::AddMetric(std::unique_ptr<CMetric>& metric) {
  if (metric == nullptr || GetNumMetrics() >= slots_) return false;
  metrics_.push_back(std::move(metric));
  return true;
}

bool CIntervals::SetNumIntervals(int32_t n) {
  bool ok = true;
  // The call stands before && ok, so every window is still tried after one refuses.
  for (auto& m : metrics_) ok = m->SetNumIntervals(n) && ok;
  ok = times_.SetNumIntervals(n) && ok;
  if (ok) n_ = n;
  return ok;
}

const CMetric& CIntervals::Metric(int32_t index) const {
  if (index < 0 || index >= GetNumMetrics()) throw CGraphIndexError("metric index " + std::to_string(index) + " not held");
  return *metrics_[static_cast<size_t>(index)];
}
