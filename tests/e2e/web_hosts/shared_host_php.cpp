/*
 * Turns the choices in SharedHostPhp into "name=value" settings, which can be passed on one by one
 * or written by PhpIniText as a php.ini.
 */
#include "e2e/web_hosts/shared_host_php.h"

#include <filesystem>

namespace zel_e2e {

std::vector<std::string> SharedHostSettings(const SharedHostPhp& php) {
  // What hosts commonly disable; the runner must do without every one of them.
  std::string disabled =
      "set_time_limit,ignore_user_abort,exec,passthru,shell_exec,system,proc_open,popen,putenv,"
      "dl";
  if (php.ini_set_disabled) disabled += ",ini_set,ini_alter";
  if (php.error_functions_disabled) disabled += ",error_reporting,set_error_handler";
  std::string temporary = std::filesystem::temp_directory_path().string();
  return {
      "memory_limit=128M",
      "max_execution_time=30",
      "output_buffering=4096",
      std::string("zlib.output_compression=") + (php.compression ? "On" : "Off"),
      "disable_functions=" + disabled,
      "open_basedir=" + php.document_root + ":" + temporary,
      "display_errors=Off",
      "log_errors=On",
      "error_reporting=-1",
  };
}

std::string PhpIniText(const std::vector<std::string>& settings) {
  std::string text = "; A shared host's php.ini\n[PHP]\n";
  for (const std::string& setting : settings) {
    // Splits at the first "=", so a value may hold more of them: "error_reporting=-1" becomes
    // error_reporting = "-1". Each setting needs a "=", as without one its whole text would land
    // on both sides.
    const size_t equals = setting.find('=');
    text += setting.substr(0, equals) + " = \"" + setting.substr(equals + 1) + "\"\n";
  }
  return text;
}

}  // namespace zel_e2e
