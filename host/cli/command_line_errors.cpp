#include "host/cli/command_line_errors.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

// The name by which an option is shown: "--port", "SOURCE".
std::string ShownName(const CLI::Option& option) {
  if (!option.get_lnames().empty()) return "--" + option.get_lnames().front();
  if (!option.get_snames().empty()) return "-" + option.get_snames().front();
  return option.get_name(true);
}

// An unknown option's name as it may be shown: only the part before "=", and only when it is
// a plain name of letters, digits, dashes and underscores; else nothing.
std::string ShowableOptionName(const std::string& arg) {
  std::string name = arg.substr(0, arg.find('='));
  if (name.size() > 40) return {};
  for (char c : name) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '_';
    if (!plain) return {};
  }
  return name;
}

// The option whose name the text of a CLI11 error holds first (only names of our own options
// are looked for, so that nothing else of the text is ever shown); null when it holds none.
const CLI::Option* OptionNamedIn(const std::string& text,
                                 const std::vector<const CLI::Option*>& options) {
  const CLI::Option* found = nullptr;
  size_t found_at = std::string::npos;
  auto consider = [&](const CLI::Option* option, const std::string& name) {
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
      size_t end = at + name.size();
      bool whole = end == text.size() || !(std::isalnum(static_cast<unsigned char>(text[end])) ||
                                           text[end] == '-' || text[end] == '_');
      bool starts = at == 0 || !(std::isalnum(static_cast<unsigned char>(text[at - 1])) ||
                                 text[at - 1] == '-' || text[at - 1] == '_');
      if (whole && starts) {
        if (at < found_at) {
          found = option;
          found_at = at;
        }
        return;
      }
    }
  };
  for (const CLI::Option* option : options) {
    for (const auto& name : option->get_lnames()) consider(option, "--" + name);
    for (const auto& name : option->get_snames()) consider(option, "-" + name);
    if (option->get_positional()) consider(option, option->get_name(true));
  }
  return found;
}

}  // namespace

std::string FindUnknownOption(int argc, const char* const* argv, CLI::App& app, CLI::App& convert) {
  CLI::App* scope = &app;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") return {};  // the rest are positional arguments
    std::string name, rest;
    const bool is_long = CLI::detail::split_long(arg, name, rest);
    const bool is_short = !is_long && CLI::detail::split_short(arg, name, rest) &&
                          !(name[0] >= '0' && name[0] <= '9');  // "-5" is a value
    if (!is_long && !is_short) {
      if (scope == &app) {
        if (arg != convert.get_name()) return {};  // not the command: CLI11 says so
        scope = &convert;
      }
      continue;
    }
    const CLI::Option* option = scope->get_option_no_throw((is_long ? "--" : "-") + name);
    if (!option) {
      std::string shown = ShowableOptionName(is_long ? "--" + name : "-" + name);
      return shown.empty() ? "an option" : "the option " + shown;
    }
    // The values that CLI11 takes after the option whatever they look like.
    int takes = std::min(option->get_type_size_min(), option->get_items_expected_min());
    if (option->get_items_expected_max() > 0 && rest.empty() && takes > 0) i += takes;
  }
  return {};
}

std::string ParseErrorSentence(const CLI::ParseError& error, const CLI::App& app, CLI::App& convert,
                               const CLI::Option& source, const CLI::Option& output) {
  if (!convert.parsed() || app.get_subcommands().empty()) {
    return "give the command convert: zelmysqlphp convert SOURCE.db -o OUT.php [options]";
  }
  std::vector<const CLI::Option*> options;
  for (const CLI::Option* option : convert.get_options()) options.push_back(option);
  if (dynamic_cast<const CLI::RequiredError*>(&error)) {
    if (source.count() == 0) return "SOURCE, the SQLite database to convert, is missing";
    if (output.count() == 0) return "the option --output OUT.php, the script to write, is missing";
  }
  if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
    return "the command line holds more arguments than zelmysqlphp convert takes: one SOURCE and "
           "options, each option's value after it (the arguments are not shown, as one may be a "
           "secret)";
  }
  const CLI::Option* option = OptionNamedIn(error.what(), options);
  if (!option) return std::string("the command line cannot be read") + kSeeHelp;
  const std::string name = ShownName(*option);
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
    if (option->get_items_expected_max() == 0) return "the option " + name + " takes no value";
    return "the option " + name + " needs a value";
  }
  if (option->get_items_expected_max() == 0) return "the option " + name + " takes no value";
  return "the value of the option " + name + " cannot be taken (it is not shown here)" + kSeeHelp;
}
