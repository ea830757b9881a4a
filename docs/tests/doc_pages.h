#pragma once
// The pages of the documentation as the docs test reads them: fenced blocks by kind, the
// steps they make (a command block with what is typed into it and what it shows), and
// the command lines a page shows outside its blocks, which the convention does not allow,
// and a block's commands as the script that runs them. Tests that run a page of their own
// read pages through this too (testkit/doc_page.h).
#include <cctype>
#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace docs {

enum class Kind { Sh, Input, Output, Build, Other };

struct Block {
  Kind kind = Kind::Other;
  size_t line = 0;  // of the opening fence, counted from 1
  std::vector<std::string> lines;
};

// One command block with the input and output blocks that follow it.
struct Step {
  const Block* sh = nullptr;
  const Block* input = nullptr;
  const Block* output = nullptr;
};

struct Page {
  std::vector<Block> blocks;
  std::vector<std::string> problems;  // convention errors, each with its line number
};

inline Kind KindOf(const std::string& info) {
  const std::string word = info.substr(0, info.find_first_of(" \t"));
  if (word == "sh") return Kind::Sh;
  if (word == "input") return Kind::Input;
  if (word == "output") return Kind::Output;
  if (word == "build") return Kind::Build;
  return Kind::Other;
}

// Whether text is a whole command line of this system: a program of the installation tree
// or (unless only programs count) a script of the repository, with what follows; variable
// settings before the command count as part of it.
inline bool IsCommandLine(std::string text, bool programsOnly = false) {
  for (;;) {
    const size_t eq = text.find('=');
    const size_t blank = text.find(' ');
    if (eq == std::string::npos || blank == std::string::npos || eq > blank || eq == 0) break;
    bool name = true;
    for (size_t i = 0; i < eq; ++i) name = name && (std::isalnum(static_cast<unsigned char>(text[i])) != 0 || text[i] == '_');
    if (!name) break;
    text = text.substr(text.find_first_not_of(' ', blank));
  }
  for (const std::string start : {"build/root/bin/", "bash scripts/", "cmake -"}) {
    if (programsOnly && start != "build/root/bin/") continue;
    // A name after the path makes it a command; "build/root/bin/…" only names the folder.
    if (text.rfind(start, 0) == 0 && text.size() > start.size() &&
        (std::isalnum(static_cast<unsigned char>(text[start.size()])) != 0 || text[start.size()] == '-'))
      return true;
  }
  return false;
}

inline Page Parse(const std::string& text) {
  Page page;
  std::istringstream in(text);
  std::string line;
  size_t number = 0;
  Block* open = nullptr;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("```", 0) == 0) {
      if (open == nullptr) {
        page.blocks.push_back(Block{KindOf(line.substr(3)), number, {}});
        open = &page.blocks.back();
      } else {
        open = nullptr;
      }
      continue;
    }
    if (open != nullptr) {
      open->lines.push_back(line);
      continue;
    }
    // Outside the blocks: an indented line or an inline code span that holds a command
    // line breaks the convention.
    const size_t b = line.find_first_not_of(" \t");
    if (b != std::string::npos && (line.rfind("    ", 0) == 0 || line[0] == '\t') && IsCommandLine(line.substr(b)))
      page.problems.push_back("line " + std::to_string(number) + ": a command line in an indented block");
    for (size_t p = line.find('`'); p != std::string::npos; p = line.find('`', p + 1)) {
      const size_t e = line.find('`', p + 1);
      if (e == std::string::npos) break;
      // In running text a build command names a step of the build blocks, and a path alone
      // names a file; a program of the tree with its arguments is a command line.
      const std::string span = line.substr(p + 1, e - p - 1);
      if (span.find(' ') != std::string::npos && IsCommandLine(span, true))
        page.problems.push_back("line " + std::to_string(number) + ": a command line in running text: " +
                                line.substr(p + 1, e - p - 1));
      p = e;
    }
  }
  if (open != nullptr) page.problems.push_back("line " + std::to_string(open->line) + ": a block that is never closed");
  return page;
}

// The steps of a page: every command block with the input and the output block that come
// after it and before the next command block.
inline std::vector<Step> Steps(const Page& page, std::vector<std::string>* problems) {
  std::vector<Step> steps;
  for (const Block& b : page.blocks) {
    if (b.kind == Kind::Sh) {
      steps.push_back(Step{&b, nullptr, nullptr});
      continue;
    }
    if (b.kind != Kind::Input && b.kind != Kind::Output) continue;
    if (steps.empty() || (b.kind == Kind::Input && steps.back().output != nullptr)) {
      problems->push_back("line " + std::to_string(b.line) + ": an input or output block without its command block");
      continue;
    }
    const Block*& slot = b.kind == Kind::Input ? steps.back().input : steps.back().output;
    if (slot != nullptr) problems->push_back("line " + std::to_string(b.line) + ": a second block of its kind");
    slot = &b;
  }
  return steps;
}

// Replaces every <word> placeholder (lower-case letters, digits, blanks and "-") by
// "Docs-word-1", the same value wherever it stands, and the default ports by the page's own.
inline std::string Substitute(const std::string& text, const std::vector<std::pair<std::string, std::string>>& ports) {
  auto wordChar = [](char c) {
    return std::islower(static_cast<unsigned char>(c)) != 0 || std::isdigit(static_cast<unsigned char>(c)) != 0 ||
           c == ' ' || c == '-';
  };
  std::string out;
  for (size_t i = 0; i < text.size();) {
    size_t e = i + 1;
    if (text[i] == '<' && e < text.size() && std::islower(static_cast<unsigned char>(text[e])) != 0) {
      while (e < text.size() && wordChar(text[e])) ++e;
      if (e < text.size() && text[e] == '>') {
        std::string word = text.substr(i + 1, e - i - 1);
        for (char& c : word) {
          if (c == ' ') c = '-';
        }
        out += "Docs-" + word + "-1";
        i = e + 1;
        continue;
      }
    }
    out += text[i++];
  }
  for (const auto& [from, to] : ports) {
    for (size_t p = out.find(from); p != std::string::npos; p = out.find(from, p + to.size())) out.replace(p, from.size(), to);
  }
  return out;
}

// Whether the expected lines appear in the output in their order, each within one output
// line; "..." in an expected line stands for any text. *missing gets the first that did not.
inline bool Shows(const std::string& output, const std::vector<std::string>& expected, std::string* missing) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  size_t at = 0;
  for (const std::string& want : expected) {
    if (want.find_first_not_of(" \t") == std::string::npos) continue;
    std::vector<std::string> pieces;
    size_t p = 0;
    for (size_t d; (d = want.find("...", p)) != std::string::npos; p = d + 3) pieces.push_back(want.substr(p, d - p));
    pieces.push_back(want.substr(p));
    bool found = false;
    for (; at < lines.size() && !found; ++at) {
      size_t q = 0;
      bool all = true;
      for (const std::string& piece : pieces) {
        const size_t hit = lines[at].find(piece, q);
        if (hit == std::string::npos) {
          all = false;
          break;
        }
        q = hit + piece.size();
      }
      found = all;
    }
    if (!found) {
      if (missing != nullptr) *missing = want;
      return false;
    }
  }
  return true;
}

// The lines of a block as commands: continuation lines joined, comments and blank lines
// left out; each with the exit code it must end with ("# exit code N" at its end, else 0).
struct Command {
  size_t line;
  std::string text;
  int code;
};
// The N of a "# exit code N" at the end of a command, else 0.
inline int ExpectedCode(const std::string& command) {
  const std::string mark = "# exit code ";
  const size_t p = command.rfind(mark);
  if (p == std::string::npos) return 0;
  const std::string rest = command.substr(p + mark.size());
  const size_t digits = rest.find_first_not_of("0123456789");
  const std::string tail = digits == std::string::npos ? std::string() : rest.substr(digits);
  if (digits == 0 || tail.find_first_not_of(" \t") != std::string::npos) return 0;
  return std::stoi(rest.substr(0, digits));
}

// The word that ends the here-document a line opens ("<<'EOF'", "<<EOF"), or nothing.
inline std::string HereDocument(const std::string& line) {
  const size_t p = line.find("<<");
  if (p == std::string::npos) return {};
  size_t i = p + 2;
  if (i < line.size() && line[i] == '-') ++i;
  while (i < line.size() && line[i] == ' ') ++i;
  if (i < line.size() && (line[i] == '\'' || line[i] == '"')) ++i;
  const size_t b = i;
  while (i < line.size() && (std::isalnum(static_cast<unsigned char>(line[i])) != 0 || line[i] == '_')) ++i;
  return line.substr(b, i - b);
}

inline std::vector<Command> Commands(const Block& b) {
  std::vector<Command> out;
  std::string pending;
  std::string until;  // the word that ends a here-document being read
  size_t first = 0;
  for (size_t i = 0; i < b.lines.size(); ++i) {
    const std::string& l = b.lines[i];
    if (!until.empty()) {
      pending += l + "\n";
      if (l == until) {
        until.clear();
        out.push_back(Command{first, pending, 0});
        pending.clear();
      }
      continue;
    }
    if (pending.empty()) {
      first = b.line + 1 + i;
      const size_t s = l.find_first_not_of(" \t");
      if (s == std::string::npos || l[s] == '#') continue;
    }
    if (!l.empty() && l.back() == '\\') {
      pending += l + "\n";
      continue;
    }
    if (const std::string word = HereDocument(l); !word.empty()) {
      // The command and its here-document are one command, checked after the last line.
      until = word;
      pending += l + "\n";
      continue;
    }
    pending += l;
    out.push_back(Command{first, pending, ExpectedCode(pending)});
    pending.clear();
  }
  return out;
}

// A command block as one bash script, its text substituted as Substitute does, that stops
// with exit code 97 and names the page's line when a command ends with another code than
// the page says.
inline std::string Script(const std::string& page, const Block& b,
                          const std::vector<std::pair<std::string, std::string>>& ports) {
  std::string out;
  for (const Command& c : Commands(b)) {
    out += Substitute(c.text, ports) + "\n";
    out += "__rc=$?; if [ $__rc -ne " + std::to_string(c.code) + " ]; then echo \"docs test: " + page + " line " +
           std::to_string(c.line) + " ended with exit code $__rc, the page says " + std::to_string(c.code) +
           "\" >&2; exit 97; fi\n";
  }
  return out;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace docs
