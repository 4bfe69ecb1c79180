#include "cli/BashCompletion.h"

#include <algorithm>
#include <cctype>

#include "cli/RenderOptions.h"

namespace cli {

namespace {

// Adds item to list, after separator when the list holds some already.
void Join(std::string& list, std::string_view separator, std::string_view item) {
  if (!list.empty()) list.append(separator);
  list.append(item);
}

// The words a value may be: the picture types for TYPE, else the
// alternatives of the help's value name that are no placeholder (none of
// RRGGBB|none, both of 0|1). Empty: a free text or number.
std::string ValueWords(std::string_view value) {
  std::string names = value == "TYPE" ? FormatNames() : std::string(value);
  std::string words;
  for (std::size_t start = 0; start <= names.size();) {
    const std::size_t end = std::min(names.find('|', start), names.size());
    const std::string word = names.substr(start, end - start);
    const bool placeholder = std::all_of(word.begin(), word.end(), [](unsigned char c) { return std::isupper(c); });
    if (!placeholder) Join(words, " ", word);
    start = end + 1;
  }
  return words;
}

// One case of the script: the names of an option.
std::string Names(const RenderOption& option) {
  std::string names(option.Long);
  if (!option.Short.empty()) Join(names, "|", option.Short);
  return names;
}

}  // namespace

std::string BashCompletion() {
  std::string files, words, texts, options;
  for (const RenderOption& option : RenderOptionTable()) {
    Join(options, " ", option.Long);
    if (!option.Short.empty()) Join(options, " ", option.Short);
    if (option.Value.empty()) continue;
    const std::string values = ValueWords(option.Value);
    if (option.Value == "FILE") Join(files, "|", Names(option));
    else if (!values.empty())
      words.append("    ")
          .append(Names(option))
          .append(") COMPREPLY=($(compgen -W \"")
          .append(values)
          .append("\" -- \"$cur\")); return ;;\n");
    else Join(texts, "|", Names(option));
  }
  std::string script = "# bash completion for lsystem-render, written from its option table.\n"
                       "_lsystem_render() {\n"
                       "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
                       "  case $prev in\n";
  script.append("    ").append(files).append(")\n"
                                             "      compopt -o filenames 2>/dev/null\n"
                                             "      COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n");
  script.append(words).append("    ").append(texts).append(") COMPREPLY=(); return ;;\n  esac\n");
  script.append("  COMPREPLY=($(compgen -W \"").append(options).append("\" -- \"$cur\"))\n}\n");
  return script.append("complete -F _lsystem_render lsystem-render\n");
}

}  // namespace cli
