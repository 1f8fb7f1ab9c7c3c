// The sentences about a bad command line, each written by this program: CLI11's own texts
// repeat the values of the command line, and any of them may be a secret (the value after a
// mistyped option may be a password). A sentence names options by their names only.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

// Ends a sentence that sends the user to the list of options.
inline constexpr char kSeeHelp[] = " (zelmysqlphp convert --help lists the options)";

// The first option of the command line that `app` or its subcommand `convert` does not know,
// found the way CLI11 classifies the arguments, before CLI11 parses them: "the option --name",
// or "an option" when the unknown one cannot be shown (only a plain name of letters, digits,
// dashes and underscores, the part before "=", is shown). Empty when every option is known.
std::string FindUnknownOption(int argc, const char* const* argv, CLI::App& app, CLI::App& convert);

// The sentence (without the program's name and the full stop) for `error`, which CLI11 threw
// while parsing `app` with its subcommand `convert`, whose positional SOURCE is `source` and
// whose --output is `output`. It names at most one of `convert`'s options, found in CLI11's
// text, and shows nothing else of that text.
std::string ParseErrorSentence(const CLI::ParseError& error, const CLI::App& app, CLI::App& convert,
                               const CLI::Option& source, const CLI::Option& output);
