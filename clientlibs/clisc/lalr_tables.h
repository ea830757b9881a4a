#pragma once
// LALR(1) parse tables built from a grammar: per state the shift, reduce and accept actions
// of each token, the goto of each nonterminal, the default reduction (taken on any token that
// has no action of its own, as the table compressors of the classic parser generators do),
// and which tokens the state expects (those with an action before the default took the rest).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace clisc {

struct Production {
  int lhs = 0;           // a nonterminal
  std::vector<int> rhs;  // symbols, possibly none
};

// Symbols 0 .. terminals-1 are tokens (0 the end of the text, at most 32 of them);
// nonterminals follow up to symbols-1. Production 0 is start' -> start: the text is accepted
// when it is reduced with the end of the text next.
struct Grammar {
  int terminals = 0;
  int symbols = 0;
  std::vector<Production> productions;
};

struct ParserAction {
  enum Kind : uint8_t { kError, kShift, kReduce, kAccept };
  Kind kind = kError;
  uint16_t target = 0;  // the state shifted to, or the production reduced
};

// A conflict of the grammar and how it was settled: shift before reduce, the earlier of two
// productions.
struct TableConflict {
  int state = 0;
  int token = 0;
  bool shiftReduce = false;
};

struct LrTables {
  int states = 0;
  int terminals = 0;
  int nonterminals = 0;
  std::vector<ParserAction> action;  // states x terminals; the default reductions left out
  std::vector<int> gotoState;        // states x nonterminals; -1 where there is none
  std::vector<int> defaultReduce;    // per state; -1 where there is none
  std::vector<uint32_t> expected;    // per state: bit t for each token t with an action
  std::vector<bool> onlyDefault;     // per state: its default reduction is all it can do
  std::vector<TableConflict> conflicts;

  const ParserAction& Action(int state, int token) const {
    return action[static_cast<std::size_t>(state * terminals + token)];
  }
  int Goto(int state, int symbol) const {
    return gotoState[static_cast<std::size_t>(state * nonterminals + (symbol - terminals))];
  }
};

// Builds the tables (canonical LR(1) item sets merged by their cores).
LrTables BuildLalrTables(const Grammar& grammar);

}  // namespace clisc
