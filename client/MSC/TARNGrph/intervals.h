#pragma once
// The graph's history: CMetric, the values of one series over a sliding window of intervals
// with the names that say where they come from, and CIntervals, the metrics of one graph with
// the time stamps of the intervals they share. A window of N intervals keeps at most N - 1
// entries, oldest at index 0; when it is full the oldest entry goes as the new one comes.
// The entries are kept in a ring, so a steady stream of intervals neither moves nor allocates.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Raised for an index outside the stored entries. It is of the family the operations that
// allocate catch (std::exception), so callers catch both alike.
class CGraphIndexError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

// At most n - 1 entries of T, oldest first.
template <class T>
class CSlidingWindow {
 public:
  // n below 2 is refused: such a window could hold nothing.
  bool Init(int32_t n);
  // Keeps the newest min(count, n - 1) entries.
  bool SetNumIntervals(int32_t n);
  bool Add(T v);
  const T& At(int32_t i) const;
  int32_t Count() const { return count_; }
  int32_t NumIntervals() const { return n_; }

 private:
  std::vector<T> slots_;  // n - 1 of them
  int32_t head_ = 0, count_ = 0, n_ = 0;
};

// Appending and reading stay inline: the graph adds one entry per series and interval.
template <class T>
inline bool CSlidingWindow<T>::Add(T v) {
  const auto cap = static_cast<int32_t>(slots_.size());
  if (cap == 0) return false;
  if (count_ == cap) {
    slots_[static_cast<size_t>(head_)] = v;
    if (++head_ == cap) head_ = 0;
    return true;
  }
  int32_t at = head_ + count_;
  if (at >= cap) at -= cap;
  slots_[static_cast<size_t>(at)] = v;
  ++count_;
  return true;
}

template <class T>
inline const T& CSlidingWindow<T>::At(int32_t i) const {
  if (i < 0 || i >= count_) throw CGraphIndexError("interval index " + std::to_string(i) + " not stored");
  int32_t at = head_ + i;
  const auto cap = static_cast<int32_t>(slots_.size());
  if (at >= cap) at -= cap;
  return slots_[static_cast<size_t>(at)];
}

extern template class CSlidingWindow<double>;
extern template class CSlidingWindow<int32_t>;

class CMetric {
 public:
  // Splits "object.key.column" (the key is everything between the first and the last point,
  // and may hold points) and readies a window of n values. FALSE with fewer than two points or
  // n below 2; nothing changes then.
  bool Init(const std::string& metricName, int32_t n, const std::string& label);
  bool SetNumIntervals(int32_t n);
  bool AddValue(double value) { return values_.Add(value); }
  // Index 0 to count - 1, oldest first; CGraphIndexError for any other.
  double GetValue(int32_t index) const { return values_.At(index); }
  int32_t GetNumValues() const { return values_.Count(); }
  int32_t GetNumIntervals() const { return values_.NumIntervals(); }

  std::string GetDataObjectName() const { return dataObject_; }
  std::string GetKey() const { return key_; }
  std::string GetColumnName() const { return column_; }
  std::string GetLabel() const { return label_; }

 private:
  std::string dataObject_, key_, column_, label_;
  CSlidingWindow<double> values_;
};

class CIntervals {
 public:
  // Deletes every metric, reserves metricSlots and readies a window of n time stamps.
  bool Init(int32_t metricSlots, int32_t n);
  // Takes the metric into the next free slot; FALSE, the metric left with the caller, when
  // every slot is used.
  bool AddMetric(std::unique_ptr<CMetric>& metric);
  // Every metric's window and then its own; N changes only when all of them could.
  bool SetNumIntervals(int32_t n);
  bool AddInterval(int32_t time) { return times_.Add(time); }
  // AddValue on that metric; FALSE, nothing changed, for an index without one.
  bool SetValue(int32_t metric, double value) {
    if (metric < 0 || metric >= GetNumMetrics()) return false;
    return metrics_[static_cast<size_t>(metric)]->AddValue(value);
  }

  int32_t GetNumMetrics() const { return static_cast<int32_t>(metrics_.size()); }
  int32_t GetNumTimes() const { return times_.Count(); }
  int32_t GetNumIntervals() const { return n_; }
  // The stored range only; CGraphIndexError otherwise.
  int32_t GetTime(int32_t interval) const { return times_.At(interval); }
  double GetValue(int32_t metric, int32_t interval) const { return Metric(metric).GetValue(interval); }
  std::string GetMetricDataObjectName(int32_t metric) const { return Metric(metric).GetDataObjectName(); }
  std::string GetMetricKey(int32_t metric) const { return Metric(metric).GetKey(); }
  std::string GetMetricColumnName(int32_t metric) const { return Metric(metric).GetColumnName(); }
  std::string GetMetricLabel(int32_t metric) const { return Metric(metric).GetLabel(); }

 private:
  const CMetric& Metric(int32_t index) const;

  int32_t slots_ = 0;
  std::vector<std::unique_ptr<CMetric>> metrics_;
  int32_t n_ = 0;
  CSlidingWindow<int32_t> times_;
};
