/*
 * Turns a grammar into LALR(1) parse tables. Builder first computes which tokens can begin each
 * symbol, then collects the canonical LR(1) states, and finally merges states that differ only in
 * their lookaheads and fills the tables from the result. Token sets are 32-bit masks throughout,
 * with bit t for token t. Conflicts do not stop the work: they are settled by fixed rules and
 * recorded in the tables.
 */
#include "lalr_tables.h"

#include <algorithm>
#include <deque>
#include <map>
#include <utility>

namespace clisc {
namespace {

// An LR(1) item set: each LR(0) item (production, dot) with its lookahead tokens as bits.
using ItemSet = std::map<std::pair<int, int>, uint32_t>;
// The core of a set: its LR(0) items.
using Core = std::vector<std::pair<int, int>>;

// Good for one Build: Collect appends to the state vectors, and Merge reads what it left there.
// The grammar is held by reference and must outlive the builder.
class Builder {
 public:
  explicit Builder(const Grammar& g) : g_(g), t_(g.terminals) {
    // The lists are indexed by symbol number, tokens included; the lists of tokens simply stay
    // empty.
    productionsOf_.resize(static_cast<size_t>(g.symbols));
    for (size_t p = 0; p < g.productions.size(); ++p)
      productionsOf_[static_cast<size_t>(g.productions[p].lhs)].push_back(static_cast<int>(p));
    ComputeFirst();
  }

  LrTables Build() {
    Collect();
    return Merge();
  }

 private:
  bool Terminal(int symbol) const { return symbol < t_; }

  void ComputeFirst() {
    first_.assign(static_cast<size_t>(g_.symbols), 0);
    nullable_.assign(static_cast<size_t>(g_.symbols), false);
    // A token begins with itself. The shift is what limits a grammar to 32 tokens.
    for (int t = 0; t < t_; ++t) first_[static_cast<size_t>(t)] = 1u << t;
    // Repeats until a pass changes nothing, because a production may use a symbol whose set is
    // filled later. With A -> B listed before B -> t, the first pass gives t to B, the second
    // gives it to A and the third confirms. Bits are only added, so this ends.
    for (bool changed = true; changed;) {
      changed = false;
      for (const Production& p : g_.productions) {
        const auto [f, n] = FirstOf(p, 0);
        uint32_t& have = first_[static_cast<size_t>(p.lhs)];
        if ((have | f) != have) {
          have |= f;
          changed = true;
        }
        if (n && !nullable_[static_cast<size_t>(p.lhs)]) {
          nullable_[static_cast<size_t>(p.lhs)] = true;
          changed = true;
        }
      }
    }
  }

  // The tokens that can begin rhs[from..], and whether all of it can be empty.
  std::pair<uint32_t, bool> FirstOf(const Production& p, size_t from) const {
    uint32_t f = 0;
    for (size_t i = from; i < p.rhs.size(); ++i) {
      const auto s = static_cast<size_t>(p.rhs[i]);
      f |= first_[s];
      // A symbol that cannot be empty hides whatever follows it. If from is already past the last
      // symbol, the loop is skipped and the result is no tokens, but empty.
      if (!nullable_[s]) return {f, false};
    }
    return {f, true};
  }

  // Adds the productions of each nonterminal that stands right after a dot, with the tokens that
  // may follow it there. An item goes back into the queue when its lookaheads grow, since it must
  // pass the new ones on.
  ItemSet Closure(ItemSet set) const {
    std::deque<std::pair<int, int>> work;
    for (const auto& [item, la] : set) work.push_back(item);
    while (!work.empty()) {
      const auto [p, d] = work.front();
      work.pop_front();
      const Production& prod = g_.productions[static_cast<size_t>(p)];
      if (static_cast<size_t>(d) >= prod.rhs.size() || Terminal(prod.rhs[static_cast<size_t>(d)])) continue;
      const auto [f, n] = FirstOf(prod, static_cast<size_t>(d) + 1);
      // What can follow the nonterminal is whatever begins the rest of the production, plus the
      // item's own lookaheads if that rest can be empty. With lookahead 0, a following token 2
      // gives mask 4, while nothing after the nonterminal gives mask 1.
      const uint32_t add = f | (n ? set[{p, d}] : 0u);
      for (int q : productionsOf_[static_cast<size_t>(prod.rhs[static_cast<size_t>(d)])]) {
        auto [it, inserted] = set.try_emplace({q, 0}, 0u);
        // Queueing only new items or items that gained a bit is what lets the loop end on
        // recursive productions.
        if (inserted || (it->second | add) != it->second) {
          it->second |= add;
          work.push_back({q, 0});
        }
      }
    }
    return set;
  }

  // The canonical LR(1) collection: states told apart by their kernels with lookaheads.
  void Collect() {
    ItemSet start;
    start[{0, 0}] = 1u;  // the end of the text follows the whole
    // A state's number is its index in kernels_, closures_ and moves_ alike, so the three must
    // grow together. The start state is 0.
    std::map<ItemSet, int> byKernel;
    byKernel[start] = 0;
    kernels_.push_back(start);
    closures_.push_back(Closure(start));
    moves_.emplace_back();
    // The loop also visits the states it appends, and so runs until no new kernel turns up. It
    // goes by index because the vectors may reallocate.
    for (size_t s = 0; s < closures_.size(); ++s) {
      // Successor kernels are gathered completely before any state is added, as push_back on
      // closures_ could move the set being read.
      std::map<int, ItemSet> next;
      for (const auto& [item, la] : closures_[s]) {
        const Production& prod = g_.productions[static_cast<size_t>(item.first)];
        if (static_cast<size_t>(item.second) < prod.rhs.size())
          next[prod.rhs[static_cast<size_t>(item.second)]][{item.first, item.second + 1}] |= la;
      }
      for (auto& [symbol, kernel] : next) {
        auto [it, inserted] = byKernel.try_emplace(kernel, static_cast<int>(kernels_.size()));
        if (inserted) {
          kernels_.push_back(kernel);
          closures_.push_back(Closure(kernel));
          moves_.emplace_back();
        }
        moves_[s][symbol] = it->second;
      }
    }
  }

  // Merges the states of one core; their lookaheads join.
  LrTables Merge() {
    // Numbers are given in order of first appearance, so state 0 remains the start state after
    // merging.
    std::map<Core, int> byCore;
    std::vector<int> merged(kernels_.size());
    for (size_t s = 0; s < kernels_.size(); ++s) {
      Core core;
      for (const auto& [item, la] : kernels_[s]) core.push_back(item);
      merged[s] = byCore.try_emplace(core, static_cast<int>(byCore.size())).first->second;
    }
    const int n = static_cast<int>(byCore.size());
    std::vector<ItemSet> items(static_cast<size_t>(n));
    std::vector<std::map<int, int>> moves(static_cast<size_t>(n));
    for (size_t s = 0; s < kernels_.size(); ++s) {
      ItemSet& into = items[static_cast<size_t>(merged[s])];
      for (const auto& [item, la] : closures_[s]) into[item] |= la;
      // States with one core have successors with one core, so writing a symbol's move again
      // stores the same target.
      for (const auto& [symbol, to] : moves_[s]) moves[static_cast<size_t>(merged[s])][symbol] = merged[static_cast<size_t>(to)];
    }

    LrTables t;
    t.states = n;
    t.terminals = t_;
    t.nonterminals = g_.symbols - t_;
    t.action.assign(static_cast<size_t>(n * t_), ParserAction{});
    t.gotoState.assign(static_cast<size_t>(n * t.nonterminals), -1);
    t.defaultReduce.assign(static_cast<size_t>(n), -1);
    t.expected.assign(static_cast<size_t>(n), 0);
    t.onlyDefault.assign(static_cast<size_t>(n), false);
    for (int s = 0; s < n; ++s) {
      auto cell = [&](int token) -> ParserAction& { return t.action[static_cast<size_t>(s * t_ + token)]; };
      // Shifts go in before reductions, so the loop below finds them in place and lets them win.
      for (const auto& [symbol, to] : moves[static_cast<size_t>(s)]) {
        if (Terminal(symbol)) cell(symbol) = {ParserAction::kShift, static_cast<uint16_t>(to)};
        else t.gotoState[static_cast<size_t>(s * t.nonterminals + symbol - t_)] = to;
      }
      for (const auto& [item, la] : items[static_cast<size_t>(s)]) {
        const Production& prod = g_.productions[static_cast<size_t>(item.first)];
        // Only an item with its dot at the end can reduce. For an empty production that is already
        // so at dot 0.
        if (static_cast<size_t>(item.second) != prod.rhs.size()) continue;
        for (int token = 0; token < t_; ++token) {
          if ((la & (1u << token)) == 0) continue;
          ParserAction& a = cell(token);
          // Production 0 is the added start production, so completing it means accept, not reduce.
          const ParserAction mine{item.first == 0 ? ParserAction::kAccept : ParserAction::kReduce,
                                  static_cast<uint16_t>(item.first)};
          if (a.kind == ParserAction::kError) {
            a = mine;
          } else if (a.kind == ParserAction::kShift) {
            t.conflicts.push_back({s, token, true});
          } else {
            t.conflicts.push_back({s, token, false});
            // When productions 3 and 5 both claim a token, 3 stays, whichever came first. Accept
            // has target 0 and so is never displaced.
            if (mine.target < a.target) a = mine;
          }
        }
      }
      // The reduction that covers the most tokens becomes the state's default.
      std::map<int, int> counts;
      // Must be gathered before the default reduction empties its cells, or the tokens it covers
      // would be missing from the expected set.
      uint32_t expected = 0;
      for (int token = 0; token < t_; ++token) {
        const ParserAction& a = cell(token);
        if (a.kind != ParserAction::kError) expected |= 1u << token;
        if (a.kind == ParserAction::kReduce) ++counts[a.target];
      }
      t.expected[static_cast<size_t>(s)] = expected;
      int best = -1, bestCount = 0;
      // The map runs in ascending production order and the comparison is strict, so a tie goes to
      // the lower number: counts of 3 for productions 2 and 5 choose 2.
      for (const auto& [prod, count] : counts)
        if (count > bestCount) {
          best = prod;
          bestCount = count;
        }
      // A state without reductions keeps -1 and onlyDefault false.
      if (best < 0) continue;
      t.defaultReduce[static_cast<size_t>(s)] = best;
      bool others = false;
      for (int token = 0; token < t_; ++token) {
        ParserAction& a = cell(token);
        // An emptied cell looks like an error cell, so a parser has to consult defaultReduce
        // before it reports an error. Shifts, accept and other reductions stay in the table and
        // count as others.
        if (a.kind == ParserAction::kReduce && a.target == best) a = ParserAction{};
        else if (a.kind != ParserAction::kError) others = true;
      }
      t.onlyDefault[static_cast<size_t>(s)] = !others;
    }
    return t;
  }

  const Grammar& g_;
  const int t_;
  std::vector<std::vector<int>> productionsOf_;
  std::vector<uint32_t> first_;
  std::vector<bool> nullable_;
  std::vector<ItemSet> kernels_;
  std::vector<ItemSet> closures_;
  std::vector<std::map<int, int>> moves_;
};

}  // namespace

LrTables BuildLalrTables(const Grammar& grammar) { return Builder(grammar).Build(); }

}  // namespace clisc
