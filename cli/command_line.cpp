/*
 * Sorts a program's words into operands, which are collected, and options, which go to the
 * caller's handler as they are met. ParseOptions runs one parser object per call; its loop and the
 * two option readers share the index of the current word, which a reader moves on when it takes
 * the next word as an argument. The first problem stops the loop, so the options before it have
 * already been carried out. The printing functions stand apart from the parser and return a status
 * for the caller to pass on.
 */
#include "cli/command_line.h"

#include <cerrno>
#include <cstdio>

#include "cli/version.h"

namespace cli {
namespace {

// Reads the words one after the other, calling the handler for each option.
class OptionParser {
 public:
  OptionParser(const std::vector<std::string>& words, std::span<const Option> options, Abbreviations abbreviations,
               const OptionHandler& handle)
      : words_(words), options_(options), abbreviations_(abbreviations), handle_(handle) {}

  ParsedWords Parse() {
    bool optionsEnded = false;
    // The increment also steps past a word that an option took as its argument.
    for (; next_ < words_.size() && !parsed_.problem; next_++) {
      const std::string& word = words_[next_];
      // The size test makes "-" and an empty word operands, and keeps word[1] within the word for
      // the branches below.
      if (optionsEnded || word.size() < 2 || word[0] != '-') parsed_.operands.push_back(word);
      else if (word == "--") optionsEnded = true;
      else if (word[1] == '-') parsed_.problem = LongOption(word);
      else parsed_.problem = ShortOptions(word);
    }
    return parsed_;
  }

 private:
  // --NAME, --NAME=VALUE or --NAME VALUE; messages name the option in full.
  std::optional<std::string> LongOption(const std::string& word) {
    const size_t equals = word.find('=');
    const bool attached = equals != std::string::npos;
    // The first '=' splits the word: in --map=a=b it is at 5, so the name is the 3 characters from
    // index 2 and the value is "a=b".
    const std::string given = word.substr(2, attached ? equals - 2 : std::string::npos);
    std::optional<std::string> problem;
    const Option* option = FindLong(given, problem);
    if (option == nullptr) return problem;
    const std::string full = "--" + std::string(option->longName);
    if (attached) {
      if (option->takes == Takes::Nothing) return "option '" + full + "' doesn't allow an argument";
      return handle_(*option, word.substr(equals + 1));
    }
    // An optional argument is not looked for in the next word, which stays an operand or option of
    // its own.
    if (option->takes != Takes::Argument) return handle_(*option, "");
    if (next_ + 1 == words_.size()) return "option '" + full + "' requires an argument";
    // The next word is taken whatever it looks like, even "--" or "-x"; moving next_ keeps Parse
    // from reading it a second time.
    return handle_(*option, words_[++next_]);
  }

  // -X, a group of them, -XVALUE or -X VALUE.
  std::optional<std::string> ShortOptions(const std::string& word) {
    for (size_t at = 1; at < word.size(); at++) {
      const Option* option = FindShort(word[at]);
      if (option == nullptr) return std::string("invalid option -- '") + word[at] + "'";
      const bool last = at + 1 == word.size();
      if (option->takes == Takes::Nothing || (option->takes == Takes::OptionalArgument && last)) {
        if (auto problem = handle_(*option, "")) return problem;
        continue;
      }
      // The rest of the word is the argument, not more options: if x takes nothing and m an
      // argument, -xmFILE handles x, then m with "FILE".
      if (!last) return handle_(*option, word.substr(at + 1));
      if (next_ + 1 == words_.size()) return std::string("option requires an argument -- '") + word[at] + "'";
      return handle_(*option, words_[++next_]);
    }
    return std::nullopt;
  }

  // The option of an exact long name or, where allowed, of a prefix of one.
  const Option* FindLong(const std::string& given, std::optional<std::string>& problem) const {
    const Option* prefixOf = nullptr;
    int prefixes = 0;
    for (const Option& option : options_) {
      // An exact name wins even if it also begins longer names, so prefixes are judged only after
      // the whole table is searched.
      if (option.longName == given) return &option;
      if (option.longName.starts_with(given)) prefixOf = &option, prefixes++;
    }
    if (abbreviations_ == Abbreviations::Allowed && prefixes == 1) return prefixOf;
    if (abbreviations_ == Abbreviations::Allowed && prefixes > 1) problem = "option '--" + given + "' is ambiguous";
    else problem = "unrecognized option '--" + given + "'";
    return nullptr;
  }

  const Option* FindShort(char c) const {
    for (const Option& option : options_) {
      // The 0 of a long-only option must match no character.
      if (option.shortName != 0 && option.shortName == c) return &option;
    }
    return nullptr;
  }

  // The words and the handler are held by reference, so both must outlive the parser.
  const std::vector<std::string>& words_;
  std::span<const Option> options_;
  Abbreviations abbreviations_;
  const OptionHandler& handle_;
  size_t next_ = 0;  // the word being read
  ParsedWords parsed_;
};

}  // namespace

ParsedWords ParseOptions(const std::vector<std::string>& words, std::span<const Option> options,
                         Abbreviations abbreviations, const OptionHandler& handle) {
  return OptionParser(words, options, abbreviations, handle).Parse();
}

int UsageError(const char* program, const std::string& problem) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program, problem.c_str(), program);
  return 2;
}

namespace {

int Flushed() { return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : errno; }

}  // namespace

int PrintHelp(const char* text) {
  std::fputs(text, stdout);
  return Flushed();
}

int PrintVersion(const char* program) {
  std::printf("%s (mcs48asm tool chain) %s\n", program, ToolChainVersion);
  return Flushed();
}

}  // namespace cli
