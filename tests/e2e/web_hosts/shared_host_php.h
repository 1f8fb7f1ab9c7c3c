// The PHP settings of a cheap shared host, as its php.ini (or its pool) gives them: 128 MB of
// memory, 30 s per request, output buffered by 4096 bytes and compressed by PHP's zlib, the
// functions that such hosts disable, and open_basedir limited to the site and the temporary
// folder.
#pragma once

#include <string>
#include <vector>

namespace zel_e2e {

struct SharedHostPhp {
  std::string document_root;
  // zlib.output_compression in php.ini (a pool may still force it, see PhpFpm).
  bool compression = true;
  // ini_set and ini_alter among the disabled functions: nothing can turn a setting off.
  bool ini_set_disabled = true;
  // error_reporting and set_error_handler among the disabled functions too.
  bool error_functions_disabled = false;
};

// The settings as "name=value" texts, in php.ini's syntax.
std::vector<std::string> SharedHostSettings(const SharedHostPhp& php);
// The php.ini file that holds them.
std::string PhpIniText(const std::vector<std::string>& settings);

}  // namespace zel_e2e
